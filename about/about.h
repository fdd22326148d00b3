// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The about dialog: name, version, contact line and links to pages for map
// makers. A click on a link opens it in the program registered for "htm".
#include <QDialog>
#include <QList>
#include <memory>

class QLabel;
namespace Ui {
class Taboutbox;
}

namespace kiln {

// The number the hand cursor is registered under, program-wide.
inline constexpr int kHandCursor = 5;

class Taboutbox : public QDialog {
  Q_OBJECT
 public:
  explicit Taboutbox(QWidget* parent = nullptr);
  ~Taboutbox() override;

  // Registers the hand cursor "HAND" as cursor 5; runs at every creation.
  void FormCreate();
  // Every link label: the pointer shows the hand over it from its first move on.
  void Label4MouseMove(QLabel* sender);
  // Every link label: starts the registered browser on the label's caption.
  void Label4Click(QLabel* sender);

  // The seven link labels, in the order of their rows.
  const QList<QLabel*>& LinkLabels() const { return links_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  std::unique_ptr<Ui::Taboutbox> ui_;
  QList<QLabel*> links_;
  QLabel* pressed_ = nullptr;  // the link label a button went down on
};

}  // namespace kiln
