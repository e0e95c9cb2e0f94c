/*
 * Opens the documentation and switches the tool windows' lock on and off. Help prefers a local
 * file named in the registry and falls back to the web address from the settings. The lock
 * consists of a global flag and a global password verifier, and an empty verifier means that a
 * plain confirmation unlocks. Opening addresses and asking for passwords go through replaceable
 * functions, with Qt's own services as the default.
 */
#include "main_window/MainWindow_HelpAndLock.h"

#include "core/GlobalRegistry_Manager.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "platform/Win32_Types.h"
#include "ui/ORVDialogMessage.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>

namespace {

const QString kTag = QStringLiteral("ORV Multitrack-Editor");
const QString kLockPrompt = QStringLiteral("Lock Tools windows protected with a password?");

void Log(const QString& Text) { LogEntry(Text, true, false, kTag); }

bool DefaultOpenUrl(const QUrl& Url) { return QDesktopServices::openUrl(Url); }

// Text is also the field's initial content, and a cancelled dialog leaves it unchanged.
bool DefaultInputPassword(const QString& Title, const QString& Prompt, QString& Text) {
  bool ok = false;
  const QString entered = QInputDialog::getText(nullptr, Title, Prompt, QLineEdit::Password, Text, &ok);
  if (ok) Text = entered;
  return ok;
}

bool Open(const QUrl& Url) {
  // The replacement is looked up at each call, so one set later takes effect with the next
  // address.
  TMainWindowDesktop& d = MainWindowDesktop();
  return d.OpenUrl ? d.OpenUrl(Url) : DefaultOpenUrl(Url);
}

bool AskPassword(const QString& Title, const QString& Prompt, QString& Text) {
  TMainWindowDesktop& d = MainWindowDesktop();
  return d.InputPassword ? d.InputPassword(Title, Prompt, Text) : DefaultInputPassword(Title, Prompt, Text);
}

}  // namespace

TMainWindowDesktop& MainWindowDesktop() {
  static TMainWindowDesktop desktop;
  return desktop;
}

void MainWindow_VisitDocumentationOnline() {
  const QString address =
      GlobalSettings_ReadString(QStringLiteral("Global Settings"), QStringLiteral("Help_DocumentationOnlineURL"), QString())
          .trimmed();
  if (address.isEmpty()) {
    Log(QStringLiteral("Visit documentation online: no address set (Global Settings, Help_DocumentationOnlineURL)"));
    return;
  }
  // fromUserInput completes loose input: a bare host name gets the http scheme, while a local path
  // becomes a file URL, which the scheme test below turns away.
  const QUrl url = QUrl::fromUserInput(address);
  // Only web addresses: the setting must not start programs or open local files.
  if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
    Log(QStringLiteral("Visit documentation online: not a web address: ") + address);
    return;
  }
  if (!Open(url)) Log(QStringLiteral("Visit documentation online: could not open ") + url.toString());
}

void MainWindow_CallHelp() {
  TGlobalRegistryManager registry;
  QString location;
  // The location counts only if the key could be read and holds more than blanks; otherwise the
  // online documentation is opened.
  if (!registry.ReadKey(QStringLiteral("Software\\ORV Team Halder\\ORV Documentation"), QStringLiteral("Location"),
                        location, TRegRootKey::HKEY_LOCAL_MACHINE) ||
      location.trimmed().isEmpty()) {
    MainWindow_VisitDocumentationOnline();
    return;
  }
  const QFileInfo file(location.trimmed());
  if (!file.isFile()) return;  // a location that names no file does nothing
  if (!Open(QUrl::fromLocalFile(file.absoluteFilePath())))
    Log(QStringLiteral("Help: could not open ") + file.absoluteFilePath());
}

bool MainWindow_LockToolsWindows() {
  QString password;
  // Cancelling returns before either global is touched, so an existing lock and its password stay
  // as they were.
  if (!AskPassword(QStringLiteral("Enter a password"), kLockPrompt, password)) return false;
  // Kept only as a verifier; the settings writer stores that form.
  Lock_ToolsWindows_Password = password.isEmpty() ? QString() : LockPassword_MakeVerifier(password);
  Lock_ToolsWindows = true;
  return true;
}

bool MainWindow_UnlockToolsWindows() {
  // False here means that there was nothing to unlock, the same result as a refused unlock.
  if (!Lock_ToolsWindows) return false;
  if (Lock_ToolsWindows_Password.isEmpty()) {
    const int32_t answer = TORVDialogWithTimeOut::MessageBox(
        QStringLiteral("Do you really want to unlock tools windows?\r\nThis allows editing/changing all those settings..."),
        QStringLiteral("Unlock tools windows"), MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION, 20000);
    // Any answer other than OK keeps the lock.
    if (answer != IDOK) return false;
    Lock_ToolsWindows = false;
    return true;
  }
  // Each round starts with an empty entry. The loop ends with the right password, a cancelled
  // prompt or any answer other than Retry, and only the first of these clears the flag. The
  // verifier itself is left as it is.
  for (;;) {
    QString entered;
    if (!AskPassword(QStringLiteral("Enter the password"), kLockPrompt, entered)) return false;
    if (LockPassword_Verify(entered, Lock_ToolsWindows_Password)) {
      Lock_ToolsWindows = false;
      return true;
    }
    const int32_t again =
        TORVDialogWithTimeOut::MessageBox(QStringLiteral("Password was not correct, retry?"),
                                          QStringLiteral("Unlocking tools windows failed"), MB_RETRYCANCEL | MB_ICONWARNING, 20000);
    if (again != IDRETRY) return false;
  }
}
