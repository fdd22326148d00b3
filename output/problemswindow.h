// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The problems list: the warnings and errors of the last run, grouped by
// stage, identical ones folded into one row with a count. Enter or a double
// click on a row asks for its line in the stage's output window.
#include <QString>
#include <QWidget>
#include <vector>

#include "util/logtext/problems.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace kiln {

class ProblemsWindow : public QWidget {
  Q_OBJECT
 public:
  struct Group {
    int id;        // told back with its rows' lines
    QString name;  // the stage, "QBSP"
    std::vector<Problem> problems;
  };

  explicit ProblemsWindow(QWidget* parent = nullptr);
  void SetGroups(const std::vector<Group>& groups);
  QTreeWidget* List() const { return list_; }

 Q_SIGNALS:
  // The row of a problem was activated: its group's id, and the line of the
  // log it lies on (counted from 0).
  void lineActivated(int group, qsizetype line);

 private:
  void Activated(QTreeWidgetItem* item);

  QTreeWidget* list_;
};

}  // namespace kiln
