// A small X program for the window-state tests: one top-level window carrying its process id,
// mapped at once; once mapped it takes the keyboard and its id goes to the file named by the first
// argument.
// It runs until its X server goes or two minutes passed.

#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return 3;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t w = xcb_generate_id(c);
  const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 10, 10, 200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_EVENT_MASK, &mask);
  const char* name = "started window";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, uint32_t(std::strlen(name)),
                      name);
  xcb_intern_atom_reply_t* pidAtom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 11, "_NET_WM_PID"), nullptr);
  if (!pidAtom) return 4;
  const uint32_t pid = uint32_t(getpid());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, pidAtom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
  std::free(pidAtom);
  xcb_map_window(c, w);
  xcb_flush(c);
  bool told = false;
  const std::time_t end = std::time(nullptr) + 120;
  while (std::time(nullptr) < end) {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
      if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY && !told) {
        // As most programs do once shown: it takes the keyboard.
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME);
        xcb_flush(c);
        const std::string file = argv[1], part = file + ".part";
        if (FILE* f = std::fopen(part.c_str(), "w")) {
          std::fprintf(f, "%u\n", unsigned(w));
          std::fclose(f);
          std::rename(part.c_str(), file.c_str());
        }
        told = true;
      }
      std::free(e);
    }
    if (xcb_connection_has_error(c)) break;
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    ::poll(&fd, 1, 1000);
  }
  xcb_disconnect(c);
  return 0;
}
