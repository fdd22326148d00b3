// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/runproblems.h"

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "app/run/stage.h"
#include "output/problemswindow.h"

namespace kiln {

namespace {
// Keeps the latest report of each stage and shows it as a coloured badge beside the stage's mark,
// as tooltips, and in a problems window made on first use. Reported() stores a report and NewRun()
// drops them all; both end in Refresh(), which rebuilds the window's groups from what is stored.
// Marks, badges and reports are parallel arrays subscripted by the Stage value itself, so those
// values must stay within 0 to 2 and match the order of the marks passed in.
std::size_t Index(Stage stage) {
  return static_cast<std::size_t>(stage);
}

// Between a mark and its View Output button, which start 56 pixels apart.
constexpr int kCountGap = 2;
constexpr int kCountWidth = 52;
// The free place between the VIS row and the progress bar, under the buttons.
constexpr int kButtonLeft = 175;
constexpr int kButtonTop = 198;
constexpr int kButtonWidth = 111;
constexpr int kButtonHeight = 25;

// The window's font a little smaller, whether it is sized in pixels (as the
// forms' font is) or in points.
QFont SmallerFont(QFont font) {
  constexpr double kScale = 0.85;
  if (font.pixelSize() > 0) {
    // A font sized in points reports a pixel size of -1 and takes the other branch. 11 pixels
    // become 9 (9.35 rounded); the floor of 1 is there because Qt accepts no pixel size of zero.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * kScale))));
  } else if (font.pointSizeF() > 0) {
    font.setPointSizeF(font.pointSizeF() * kScale);
  }
  return font;
}
}  // namespace

std::string CountBadge(const ProblemCounts& counts) {
  std::string badge;
  if (counts.warnings > 0) badge = std::to_string(counts.warnings) + " w";
  if (counts.errors > 0)
    badge += (badge.empty() ? "" : ", ") + std::to_string(counts.errors) + " e";
  return badge;
}

// The window is the Qt parent of this object, the badges and the button, so it deletes them and
// the raw pointers need no cleanup here.
RunProblems::RunProblems(QWidget& window, const std::array<QLabel*, 3>& marks, OpenLine open)
    : QObject(&window),
      marks_(marks),
      counts_{},
      button_(new QPushButton(QStringLiteral("Problems"), &window)),
      open_(std::move(open)) {
  const std::array<const char*, 3> names = {"qcount", "lcount", "vcount"};
  for (Stage stage : kStageOrder) {
    QLabel* mark = marks_[Index(stage)];
    auto* count = new QLabel(&window);
    count->setObjectName(QString::fromUtf8(names[Index(stage)]));
    count->setFont(SmallerFont(window.font()));
    // Placed once from the mark's present geometry; a mark moved or resized later would leave its
    // badge behind.
    count->setGeometry(mark->x() + mark->width() + kCountGap, mark->y(), kCountWidth,
                       mark->height());
    // Without an explicit hide, a child made before its window is shown would appear along with
    // it.
    count->hide();
    counts_[Index(stage)] = count;
  }
  button_->setObjectName(QStringLiteral("problemsbtn"));
  button_->setToolTip(QStringLiteral("The warnings and errors of the last run"));
  button_->setGeometry(kButtonLeft, kButtonTop, kButtonWidth, kButtonHeight);
  button_->setEnabled(false);
  connect(button_, &QPushButton::clicked, this, &RunProblems::ShowList);
}

// Defined here, where ProblemsWindow is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete it.
RunProblems::~RunProblems() = default;

void RunProblems::NewRun() {
  for (auto& report : reports_) report.reset();
  for (Stage stage : kStageOrder) MarkHidden(stage);
  button_->setEnabled(false);
  Refresh();
}

void RunProblems::Reported(const StageReport& report) {
  const std::size_t i = Index(report.stage);
  // A second report for the same stage replaces the first, so its counts are not added twice.
  reports_[i] = report;
  QLabel* count = counts_[i];
  const std::string badge = CountBadge(report.counts);
  const QString tip =
      report.counts.Any() ? QString::fromStdString(ProblemCountsText(report.counts)) : QString();
  count->setText(QString::fromStdString(badge));
  QPalette colours = count->palette();
  // One error is enough for red; the brown is for warnings alone.
  colours.setColor(QPalette::WindowText,
                   report.counts.errors > 0 ? QColor(170, 0, 0) : QColor(128, 80, 0));
  count->setPalette(colours);
  count->setToolTip(tip);
  count->setVisible(!badge.empty());
  marks_[i]->setToolTip(tip);
  // Enabled by a report without problems too, so the list can then be opened empty.
  button_->setEnabled(true);
  Refresh();
}

// Hides only the display. The stored report stays, so Counts() and the list still include the
// stage until NewRun().
void RunProblems::MarkHidden(Stage stage) {
  counts_[Index(stage)]->hide();
  marks_[Index(stage)]->setToolTip(QString());
}

ProblemCounts RunProblems::Counts() const {
  ProblemCounts counts;
  for (const auto& report : reports_) {
    if (report) counts += report->counts;
  }
  return counts;
}

std::string RunProblems::NoticeBody(const std::string& status) const {
  const ProblemCounts counts = Counts();
  return counts.Any() ? status + " (" + ProblemCountsText(counts) + ")" : status;
}

void RunProblems::ShowList() {
  if (!list_) {
    list_ = std::make_unique<ProblemsWindow>();
    connect(list_.get(), &ProblemsWindow::lineActivated, this,
            [this](int group, qsizetype line) { open_(static_cast<Stage>(group), line); });
    // Earlier calls to Refresh() returned at once because there was no list, so the reports
    // gathered until now are loaded here.
    Refresh();
  }
  list_->show();
  list_->raise();
  list_->activateWindow();
}

void RunProblems::Refresh() {
  if (!list_) return;
  std::vector<ProblemsWindow::Group> groups;
  for (Stage stage : kStageOrder) {
    const auto& report = reports_[Index(stage)];
    if (!report) continue;
    groups.push_back(
        {static_cast<int>(stage), QString::fromUtf8(StageOf(stage).name), report->problems});
  }
  list_->SetGroups(groups);
}

}  // namespace kiln
