// SPDX-License-Identifier: GPL-3.0-or-later
// kilnmark-open COMMAND [FILE-OR-ADDRESS...]
//
// Starts a desktop entry's command line on files or web addresses the way
// the desktop itself starts it: quoted program paths, wrappers such as
// "env ..." or "flatpak run ...", and field codes anywhere in the line. The
// lookup of an associated program answers with this launcher whenever the
// registered command is more than a plain "program %f", since Kilnmark's own
// command lines can only append a file after a program.
//
// It links GIO alone and waits for nothing but the start.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <cstdio>

namespace {

constexpr int kStarted = 0;
constexpr int kNotStarted = 1;
constexpr int kUsage = 2;

// An application made of the command alone, as if it were the Exec line of
// a desktop file.
GAppInfo* AppForCommand(const char* command) {
  GKeyFile* entry = g_key_file_new();
  g_key_file_set_string(entry, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_TYPE,
                        G_KEY_FILE_DESKTOP_TYPE_APPLICATION);
  g_key_file_set_string(entry, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_NAME,
                        "kilnmark-open");
  g_key_file_set_string(entry, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, command);
  GDesktopAppInfo* app = g_desktop_app_info_new_from_keyfile(entry);
  g_key_file_unref(entry);
  return app ? G_APP_INFO(app) : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: kilnmark-open COMMAND [FILE-OR-ADDRESS...]\n");
    return kUsage;
  }
  GAppInfo* app = AppForCommand(argv[1]);
  if (!app) {
    // Unbalanced quotes, or a program that is not there.
    std::fprintf(stderr, "kilnmark-open: cannot start: %s\n", argv[1]);
    return kNotStarted;
  }
  // A file name is made absolute against the working directory; a text
  // with a scheme (https:, file:) is taken as the address it is.
  GList* uris = nullptr;
  for (int i = argc - 1; i >= 2; --i) {
    GFile* file = g_file_new_for_commandline_arg(argv[i]);
    uris = g_list_prepend(uris, g_file_get_uri(file));
    g_object_unref(file);
  }
  GError* error = nullptr;
  const bool started = g_app_info_launch_uris(app, uris, nullptr, &error);
  if (!started) {
    std::fprintf(stderr, "kilnmark-open: %s\n", error ? error->message : "cannot start");
    g_clear_error(&error);
  }
  g_list_free_full(uris, g_free);
  g_object_unref(app);
  return started ? kStarted : kNotStarted;
}
