// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/problemswindow.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/formfont.h"

namespace kiln {

namespace {
// Fills a tree with one head per group and one row per folded problem below it. SetGroups rebuilds
// the whole tree and stores the group's id and the problem's log line on each problem row.
// Activated reads the two back and passes them on as lineActivated, so both methods must use the
// same roles and column.
constexpr int kGroupRole = Qt::UserRole;
constexpr int kLineRole = Qt::UserRole + 1;
enum Column { kText = 0, kMapLine = 1, kCount = 2 };
}  // namespace

ProblemsWindow::ProblemsWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), list_(new QTreeWidget(this)) {
  setWindowTitle(QStringLiteral("Problems"));
  setFont(FormFont());
  resize(560, 320);
  list_->setObjectName(QStringLiteral("problemslist"));
  list_->setColumnCount(3);
  list_->setHeaderLabels(
      {QStringLiteral("Warning or error"), QStringLiteral("Map line"), QStringLiteral("Count")});
  list_->setRootIsDecorated(true);
  list_->setUniformRowHeights(true);
  // Left on, the last section would take the spare width that kText is meant to get.
  list_->header()->setStretchLastSection(false);
  list_->header()->setSectionResizeMode(kText, QHeaderView::Stretch);
  list_->header()->setSectionResizeMode(kMapLine, QHeaderView::ResizeToContents);
  list_->header()->setSectionResizeMode(kCount, QHeaderView::ResizeToContents);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(list_);
  connect(list_, &QTreeWidget::itemActivated, this, &ProblemsWindow::Activated);
}

void ProblemsWindow::SetGroups(const std::vector<Group>& groups) {
  list_->clear();
  for (const Group& group : groups) {
    const ProblemCounts counts = CountProblems(group.problems);
    auto* head = new QTreeWidgetItem(list_, {group.name + QStringLiteral(": ") +
                                             QString::fromStdString(ProblemCountsText(counts))});
    // Spanning takes effect only on an item already in the tree, hence list_ as its parent above.
    head->setFirstColumnSpanned(true);
    for (const FoldedProblem& row : FoldProblems(group.problems)) {
      const Problem& problem = row.first;
      auto* item = new QTreeWidgetItem(
          head, {problem.text, problem.mapLine ? QString::number(*problem.mapLine) : QString(),
                 row.count > 1 ? QString::number(row.count) : QString()});
      // A folded row carries the line of row.first alone, so activating it leads there whatever
      // its count.
      item->setData(kText, kGroupRole, group.id);
      item->setData(kText, kLineRole, static_cast<qlonglong>(problem.line));
      item->setTextAlignment(kMapLine, Qt::AlignRight | Qt::AlignVCenter);
      item->setTextAlignment(kCount, Qt::AlignRight | Qt::AlignVCenter);
      if (problem.kind == ProblemKind::Error) {
        item->setForeground(kText, QBrush(QColor(170, 0, 0)));
      }
    }
    head->setExpanded(true);
  }
  if (groups.empty()) {
    new QTreeWidgetItem(list_, {QStringLiteral("No stage has run yet.")});
  }
  // The current row becomes the first group's first problem, or that group's head when it has
  // none, even if later groups have some.
  if (QTreeWidgetItem* first = list_->topLevelItem(0)) {
    list_->setCurrentItem(first->childCount() > 0 ? first->child(0) : first);
  }
}

void ProblemsWindow::Activated(QTreeWidgetItem* item) {
  if (!item || !item->data(kText, kLineRole).isValid()) return;
  Q_EMIT lineActivated(item->data(kText, kGroupRole).toInt(),
                       static_cast<qsizetype>(item->data(kText, kLineRole).toLongLong()));
}

}  // namespace kiln
