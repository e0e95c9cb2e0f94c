// The settings dialog's associations page, on the desktop files of a private data folder: the
// tree mirrors which types are linked, a check writes or removes the link at once, and a write
// that fails does not leave the type looking linked.

#include "common/TestEnv.h"
#include "core/GlobalRegistry_Manager.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "main_window/GlobalSettings_AssociationsPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

QString ReadAll(const QString& Path) {
  QFile f(Path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TFileTypeDescr Group(const char* Descr) {
  TFileTypeDescr r;
  r.Descr = QString::fromLatin1(Descr);
  r.Attributes = TFileTypeAttributes{ftaIsContainer};
  return r;
}

TFileTypeDescr Child(const TFileTypeDescr& Row) {
  TFileTypeDescr r = Row;
  r.Treelevel = 1;
  return r;
}

class AssociationsPage : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
      FOldEnv.append(qgetenv(var));
      qputenv(var, QFile::encodeName(lvtest::NewTempDir(QStringLiteral("assoc"))));
    }
    FOwnManager = GlobalRegistryManager == nullptr;
    Registry = GetGlobalRegistryManager();
    // Curves and a macro under one group, then a last group whose only row is linked already.
    Table = {Group("Show files"), Child(FileType_CRV), Child(FileType_ORV_Macro), Group("Sounds"), Child(FileType_WAV)};
    Table[4].Attributes.Include(ftaIsLinkable);
    TFileTypeDescr wav = Table[4];
    wav.LinkedToApplication = true;
    ASSERT_TRUE(Registry->LinkToApplication(wav));
    Page.BuildTree(Table);
    Page.show();
  }
  void TearDown() override {
    Page.hide();
    if (FOwnManager) {
      delete GlobalRegistryManager;
      GlobalRegistryManager = nullptr;
    }
    int i = 0;
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) qputenv(var, FOldEnv.at(i++));
  }
  Qt::CheckState Mark(const QString& Ending) const {
    QTreeWidgetItem* n = Page.NodeOfEnding(Ending);
    return n ? n->checkState(0) : Qt::PartiallyChecked;
  }
  QTreeWidgetItem* GroupNode(int Index) const { return Page.VirtualStringTree_LinkedFileTypes->topLevelItem(Index); }

  TFileTypeDescrArray Table;
  TGlobalSettingsAssociationsPage Page;
  TGlobalRegistryManager* Registry = nullptr;
  QList<QByteArray> FOldEnv;
  bool FOwnManager = false;
};

TEST_F(AssociationsPage, GroupsShowTheStateOfTheirRowsAlsoTheLastGroup) {
  ASSERT_EQ(Page.VirtualStringTree_LinkedFileTypes->topLevelItemCount(), 2);
  ASSERT_EQ(GroupNode(0)->childCount(), 2);
  EXPECT_TRUE(GroupNode(0)->flags() & Qt::ItemIsUserCheckable) << "a container shows a box";
  EXPECT_EQ(GroupNode(0)->checkState(0), Qt::Unchecked);
  EXPECT_EQ(GroupNode(1)->checkState(0), Qt::Checked) << "the table's last group, all its rows linked";
  EXPECT_EQ(Mark(QStringLiteral(".wav")), Qt::Checked);
  EXPECT_TRUE(Page.NodeOfEnding(QStringLiteral(".wav"))->text(2).endsWith(QStringLiteral("\\.wav")));
  // One linked row of two makes the group mixed; the container itself is never written.
  Page.NodeOfEnding(QStringLiteral(".crv"))->setCheckState(0, Qt::Checked);
  EXPECT_EQ(GroupNode(0)->checkState(0), Qt::PartiallyChecked);
  EXPECT_FALSE(Registry->IsLinkedToApplication(Table[0]));
}

TEST_F(AssociationsPage, CheckingWritesTheLinkAtOnceAndUncheckingRemovesIt) {
  QTreeWidgetItem* crv = Page.NodeOfEnding(QStringLiteral(".crv"));
  ASSERT_NE(crv, nullptr);
  crv->setCheckState(0, Qt::Checked);
  ASSERT_TRUE(Registry->IsLinkedToApplication(Table[1]));
  EXPECT_TRUE(Page.NeedsUpdate());
  const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications/");
  const QString entry = ReadAll(apps + FileTypeDesktopEntryName(Registry->IsLinkedToApplication_ReadStringValue));
  const QString program = QCoreApplication::applicationFilePath();
  EXPECT_TRUE(entry.contains(QStringLiteral("Exec=\"") + program + QStringLiteral("\" %f"))) << entry.toStdString();
  EXPECT_TRUE(ReadAll(apps + QStringLiteral("mimeapps.list")).contains(FileTypeMimeType(QStringLiteral(".crv"))));
  EXPECT_EQ(crv->text(2), Registry->IsLinkedToApplication_ReadStringValue) << "\"Linked to\" shows the class";
  EXPECT_FALSE(crv->text(3).isEmpty()) << "\"Content\" shows the open command";

  crv->setCheckState(0, Qt::Unchecked);
  EXPECT_FALSE(Registry->IsLinkedToApplication(Table[1]));
  EXPECT_TRUE(crv->text(2).isEmpty());
  EXPECT_TRUE(crv->text(3).isEmpty());
  EXPECT_FALSE(ReadAll(apps + QStringLiteral("mimeapps.list")).contains(FileTypeMimeType(QStringLiteral(".crv"))));
}

TEST_F(AssociationsPage, AFailedWriteResetsTheMarkAndSaysWhy) {
  // Fault: the mark stayed set, so the page showed a type as linked that was not.
  const QString apps = FileTypeAssociationFolder();
  QDir(apps).removeRecursively();
  ASSERT_TRUE(lvtest::WriteFile(apps, "a file where the folder belongs"));
  QTreeWidgetItem* macro = Page.NodeOfEnding(QStringLiteral(".ORV_Macro"));
  macro->setCheckState(0, Qt::Checked);
  EXPECT_EQ(macro->checkState(0), Qt::Unchecked);
  EXPECT_FALSE(Table[2].LinkedToApplication);
  EXPECT_TRUE(Page.Label_Status->text().contains(QStringLiteral("ORV Macro"))) << Page.Label_Status->text().toStdString();
  // The next apply writes the same wish again and still shows the truth.
  Page.ApplyAssociations();
  EXPECT_EQ(macro->checkState(0), Qt::Unchecked);
}

}  // namespace
