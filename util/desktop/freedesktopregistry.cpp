// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/desktop/freedesktopregistry.h"

#include <QMimeDatabase>
#include <QMimeType>
#include <QString>
#include <optional>
#include <vector>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace kiln {

namespace {

using Level = FreedesktopRegistry::Level;
using Node = FreedesktopRegistry::Node;

// Key and value names match without regard to case, so "Shell" finds "shell".
bool SameName(const std::string& a, const char* b) {
  return QString::fromStdString(a).compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The type of files whose extension (dot included) is the whole name
// given: "..txt" or ".txt.bak" name no extension of their own.
std::optional<std::string> ExtensionType(const std::string& extension) {
  const QMimeDatabase db;
  // The MIME database matches file names, so ".map" is asked about as "x.map".
  const QString fileName = QStringLiteral("x") + QString::fromStdString(extension);
  const auto types = db.mimeTypesForFileName(fileName);
  // The default type is Qt's answer when nothing matches, so it counts as not registered.
  if (types.isEmpty() || types.first().isDefault()) return std::nullopt;
  const QString suffix = db.suffixForFileName(fileName);
  // For "..txt" the file name is "x..txt" and its suffix "txt", which differs from ".txt" (the
  // name less its first dot), so there is no type.
  if (suffix.compare(QString::fromStdString(extension).mid(1), Qt::CaseInsensitive) != 0)
    return std::nullopt;
  return types.first().name().toStdString();
}

QMimeType KnownType(const std::string& name) {
  const QMimeDatabase db;
  // MIME type names match without regard to case.
  return db.mimeTypeForName(QString::fromStdString(name).toLower());
}

struct DefaultApp {
  std::string command;
  std::string name;
  bool inTerminal = false;
};

// The type's default application; none without one.
std::optional<DefaultApp> DefaultApplication(const std::string& mimeType) {
  // GLib hands over this string and the application below, so both must be released here.
  gchar* contentType = g_content_type_from_mime_type(mimeType.c_str());
  if (!contentType) return std::nullopt;
  GAppInfo* app = g_app_info_get_default_for_type(contentType, FALSE);
  g_free(contentType);
  if (!app) return std::nullopt;
  DefaultApp found;
  // These texts belong to app, so they are copied before the unref; a null one becomes empty.
  const char* commandLine = g_app_info_get_commandline(app);
  found.command = commandLine ? commandLine : "";
  const char* name = g_app_info_get_name(app);
  found.name = name ? name : "";
  // The type test comes first because only a desktop entry can be asked for its "Terminal" key.
  found.inTerminal = G_IS_DESKTOP_APP_INFO(app) &&
                     g_desktop_app_info_get_boolean(G_DESKTOP_APP_INFO(app), "Terminal");
  g_object_unref(app);
  return found;
}

// The command line of the type's default application; none without one.
std::optional<std::string> DefaultCommand(const std::string& mimeType) {
  const auto app = DefaultApplication(mimeType);
  if (!app) return std::nullopt;
  return app->command;
}

// Takes one step down a tree that is computed on demand: the root leads to an extension or a
// class, and a class leads through shell and open to command. Each node carries the MIME type
// along, so the command level still knows whose application to look up. Extensions and commands
// have nothing below them.
std::optional<Node> Child(const Node& parent, const std::string& name) {
  switch (parent.level) {
    case Level::Root: {
      if (name.front() == '.') {
        const auto type = ExtensionType(name);
        if (!type) return std::nullopt;
        return Node{Level::Extension, *type};
      }
      const QMimeType type = KnownType(name);
      if (!type.isValid()) return std::nullopt;
      return Node{Level::Class, type.name().toStdString()};
    }
    case Level::Class:
      // A class has a "shell" key only while its type has a default application; without one
      // LookupAssociation falls back to the class's description. An empty command line still
      // counts as present.
      if (!SameName(name, "shell") || !DefaultCommand(parent.type)) return std::nullopt;
      return Node{Level::Shell, parent.type};
    case Level::Shell:
      if (!SameName(name, "open")) return std::nullopt;
      return Node{Level::Open, parent.type};
    case Level::Open:
      if (!SameName(name, "command")) return std::nullopt;
      return Node{Level::Command, parent.type};
    case Level::Extension:
    case Level::Command:
      break;
  }
  return std::nullopt;
}

}  // namespace

// Walks from the open key, not from the root, and writes found only when each step succeeds.
// OpenKey passes open_ itself as found, so a failed open leaves the current key as it was.
bool FreedesktopRegistry::Find(const std::string& path, Node& found) const {
  const auto parts = SplitKeyPath(path);
  if (parts.empty()) return false;  // an empty name names no sub-key
  Node node = open_;
  for (const auto& part : parts) {
    const auto child = Child(node, part);
    if (!child) return false;
    node = *child;
  }
  found = node;
  return true;
}

bool FreedesktopRegistry::KeyExists(const std::string& name) {
  Node ignored;
  return Find(name, ignored);
}

bool FreedesktopRegistry::OpenKey(const std::string& name) {
  return Find(name, open_);
}

// LookupAssociation needs this before it opens a class name: sought below the extension's key,
// that name would not be found.
void FreedesktopRegistry::CloseKey() {
  open_ = Node{};
}

std::string FreedesktopRegistry::ReadString(const std::string& valueName) {
  const bool defaultValue = valueName.empty();
  switch (open_.level) {
    case Level::Extension:
      // The default value doubles as the class name that LookupAssociation opens next, which is
      // how an extension leads to its command.
      if (defaultValue || SameName(valueName, "Content Type")) return open_.type;
      break;
    case Level::Class:
      if (defaultValue) return KnownType(open_.type).comment().toStdString();
      break;
    case Level::Command: {
      // Looked up afresh on each read, so if the default application has gone since the key was
      // opened, the value reads as empty.
      const auto app = DefaultApplication(open_.type);
      if (!app) break;
      if (defaultValue) return app->command;
      // ReadOpenCommand compares this with "True" exactly, so the spelling matters.
      if (SameName(valueName, "Terminal")) return app->inTerminal ? "True" : "False";
      if (SameName(valueName, "Name")) return app->name;
      break;
    }
    case Level::Root:
    case Level::Shell:
    case Level::Open:
      break;
  }
  return {};
}

// Never fails, so in ReadOpenCommand's chain the outcome rests on the key steps before it.
bool FreedesktopRegistry::QueryInfo() {
  return true;
}

}  // namespace kiln
