// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/findbar.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <algorithm>

#include "output/textsearch.h"
#include "util/logtext/problems.h"

namespace kiln {

namespace {
// Also the delay of the deferred rebuild: a change 200 ms after a rebuild starts this timer, so
// the next rebuild comes at about 700 ms.
constexpr int kRebuildMs = 500;
// More than a screen can show: the rest of a screen full of matches stays plain.
constexpr int kMostHighlights = 4000;

QToolButton* Button(const QString& text, const QString& tip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  button->setToolTip(tip);
  button->setAutoRaise(true);
  return button;
}
}  // namespace

// problems_ is made a child of the log view's parent, not of this bar, so that it can stand in the
// log's place and outlast a hidden bar.
FindBar::FindBar(QPlainTextEdit& view, QWidget& window)
    : QWidget(&window),
      view_(view),
      problems_(new QPlainTextEdit(view.parentWidget())),
      field_(new QLineEdit(this)),
      count_(new QLabel(this)),
      only_(new QCheckBox(QStringLiteral("Warnings and errors only"), this)) {
  setObjectName(QStringLiteral("findbar"));
  field_->setObjectName(QStringLiteral("findfield"));
  field_->setPlaceholderText(QStringLiteral("Find in the output"));
  field_->setClearButtonEnabled(true);
  count_->setObjectName(QStringLiteral("findcount"));
  only_->setObjectName(QStringLiteral("findproblemsonly"));
  auto* previous =
      Button(QStringLiteral("Previous"), QStringLiteral("Previous match (Shift+F3)"), this);
  auto* next = Button(QStringLiteral("Next"), QStringLiteral("Next match (F3)"), this);
  auto* close = Button(QStringLiteral("Close"), QStringLiteral("Close the find bar (Esc)"), this);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 2, 6, 2);
  row->addWidget(new QLabel(QStringLiteral("Find:"), this));
  row->addWidget(field_, 1);
  row->addWidget(previous);
  row->addWidget(next);
  row->addWidget(count_);
  row->addSpacing(8);
  row->addWidget(only_);
  row->addWidget(close);
  // Laid out now, so its controls stand apart even before it first shows.
  resize(sizeHint());
  row->activate();

  // The warnings and errors show as the log does, in the log's place.
  problems_->setObjectName(QStringLiteral("problemsonly"));
  problems_->setReadOnly(true);
  problems_->setFont(view.font());
  problems_->setPalette(view.palette());
  problems_->setLineWrapMode(view.lineWrapMode());
  problems_->hide();
  if (auto* box = qobject_cast<QBoxLayout*>(view.parentWidget()->layout())) {
    box->insertWidget(box->indexOf(&view) + 1, problems_);
  }
  hide();

  connect(field_, &QLineEdit::textChanged, this, &FindBar::Search);
  connect(field_, &QLineEdit::returnPressed, this, &FindBar::Next);
  connect(previous, &QToolButton::clicked, this, &FindBar::Previous);
  connect(next, &QToolButton::clicked, this, &FindBar::Next);
  connect(close, &QToolButton::clicked, this, &FindBar::Close);
  connect(only_, &QCheckBox::toggled, this, &FindBar::SetProblemsOnly);
  // Only the log's document is watched. RebuildProblems refills the other one, and hearing about
  // that would start a rebuild from within a rebuild.
  connect(view.document(), &QTextDocument::contentsChange, this, &FindBar::Changed);
  // Highlights cover just the matches in sight, so scrolling has to work them out again, in
  // whichever view is shown.
  for (QPlainTextEdit* shown : {&view_, problems_}) {
    connect(shown->verticalScrollBar(), &QScrollBar::valueChanged, this, &FindBar::Highlight);
    connect(shown->horizontalScrollBar(), &QScrollBar::valueChanged, this, &FindBar::Highlight);
  }
  // Counting() reads this timer's active state. A single-shot timer is inactive by the time it
  // fires, so CountAll already writes the full count instead of "1 of ...".
  countLater_.setSingleShot(true);
  connect(&countLater_, &QTimer::timeout, this, &FindBar::CountAll);
  rebuildLater_.setSingleShot(true);
  connect(&rebuildLater_, &QTimer::timeout, this, &FindBar::Refresh);

  // The shortcuts belong to the window, so they work while the log has the focus. Those marked
  // whileOpen start disabled, which leaves Escape and Shift+Return to the rest of the window until
  // Open.
  const auto key = [this, &window](const QKeySequence& sequence, auto act, bool whileOpen) {
    auto* shortcut = new QShortcut(sequence, &window);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, act);
    if (whileOpen) {
      shortcut->setEnabled(false);
      keys_.push_back(shortcut);
    }
  };
  key(QKeySequence::Find, &FindBar::Open, false);
  key(QKeySequence(Qt::Key_F3), &FindBar::Next, false);
  key(QKeySequence(Qt::SHIFT | Qt::Key_F3), &FindBar::Previous, false);
  key(QKeySequence(Qt::Key_Escape), &FindBar::Close, true);
  key(QKeySequence(Qt::SHIFT | Qt::Key_Return), &FindBar::Previous, true);
}

FindBar::~FindBar() = default;

// The check box is the one record of which view is in use. matches_ holds positions in that view's
// document, so switching views must be followed by a new Search.
QPlainTextEdit* FindBar::Shown() const {
  return only_->isChecked() ? problems_ : &view_;
}

void FindBar::Open() {
  // Must come before Search, which finds nothing while the bar is hidden.
  show();
  for (QShortcut* shortcut : keys_) shortcut->setEnabled(true);
  field_->setFocus(Qt::ShortcutFocusReason);
  field_->selectAll();
  Search();
}

void FindBar::Close() {
  hide();
  for (QShortcut* shortcut : keys_) shortcut->setEnabled(false);
  // Unchecking runs SetProblemsOnly(false) through toggled, which brings the log view back. The
  // bar is hidden by now, so the Search at its end starts no new count.
  if (only_->isChecked()) only_->setChecked(false);
  matches_.clear();
  current_ = -1;
  countLater_.stop();
  view_.setExtraSelections({});
  count_->clear();
  view_.setFocus(Qt::OtherFocusReason);
}

void FindBar::SetProblemsOnly(bool on) {
  if (only_->isChecked() != on) {
    only_->setChecked(on);  // comes back here through toggled
    return;
  }
  // Filled before it is shown and before Search reads it; while the switch is off this view is
  // kept empty.
  if (on) RebuildProblems();
  view_.setVisible(!on);
  problems_->setVisible(on);
  if (!on) problems_->clear();
  // Highlight touches the shown view alone, so marks left on a log view that has just been hidden
  // are removed here.
  view_.setExtraSelections({});
  Search();
}

QString FindBar::CountText() const {
  if (field_->text().isEmpty()) return {};
  if (matches_.empty()) return QStringLiteral("No matches");
  // Until CountAll has run, matches_ holds just the first match, and its size would read as a
  // false "1 of 1".
  if (Counting()) return QStringLiteral("%1 of ...").arg(current_ + 1);
  return QStringLiteral("%1 of %2").arg(current_ + 1).arg(matches_.size());
}

// The first match from the cursor on is shown at once; every match is
// counted (and highlighted) once the window has painted it, so a big log
// shows where the text is before it has been read to its end.
void FindBar::Search() {
  matches_.clear();
  current_ = -1;
  countLater_.stop();
  QPlainTextEdit* shown = Shown();
  const QString needle = field_->text();
  if (isVisible() && !needle.isEmpty()) {
    const QTextDocument& document = *shown->document();
    // ShowCurrent leaves the match selected, so starting at the selection's start keeps the place
    // while the user types on: with "er" selected at 40 to 42, "err" is looked for from 40 again,
    // not from 42.
    std::optional<int> first = FindFirst(document, needle, shown->textCursor().selectionStart());
    if (!first) first = FindFirst(document, needle);  // wrapped round to the start
    if (first) {
      matches_ = {*first};
      current_ = 0;
      // Started before ShowCurrent, whose CountText needs Counting() to be true already. A delay
      // of 0 runs CountAll from the event loop, after this call has returned.
      countLater_.start(0);
    }
  }
  ShowCurrent();
}

void FindBar::CountAll() {
  QPlainTextEdit* shown = Shown();
  const int at = current_ >= 0 ? matches_[static_cast<std::size_t>(current_)] : 0;
  matches_ = FindAll(shown->document()->begin(), field_->text());
  // Finds the shown match's number from its position, which relies on ascending order: with 120
  // shown and matches at 10, 55, 120 and 300, the index is 2 and the text "3 of 4".
  const auto found = std::lower_bound(matches_.begin(), matches_.end(), at);
  current_ = matches_.empty() ? -1 : static_cast<int>(found - matches_.begin());
  if (current_ >= MatchCount()) current_ = 0;
  count_->setText(CountText());
  Highlight();
}

// Only the log view grows; what changed is read again from its block on.
void FindBar::Changed(int position, int /*removed*/, int /*added*/) {
  if (only_->isChecked()) {
    if (sinceRebuild_.isValid() && sinceRebuild_.elapsed() < kRebuildMs) {
      // A running timer is not started again; otherwise a log that grows without pause would put
      // the rebuild off for as long as it grows.
      if (!rebuildLater_.isActive()) rebuildLater_.start(kRebuildMs);
      return;
    }
    Refresh();
    return;
  }
  // A count under way reads the whole text anyway.
  if (!isVisible() || field_->text().isEmpty() || Counting()) return;
  // Reading starts at the block's beginning because new text can complete a match begun before it:
  // "err" at 210 becomes "error" when "or" arrives at 213. Earlier matches keep their positions
  // and are not searched again.
  const QTextBlock block = view_.document()->findBlock(position);
  const int from = block.isValid() ? block.position() : 0;
  matches_.erase(std::lower_bound(matches_.begin(), matches_.end(), from), matches_.end());
  const std::vector<int> more = FindAll(block, field_->text());
  matches_.insert(matches_.end(), more.begin(), more.end());
  if (current_ >= MatchCount()) current_ = MatchCount() - 1;
  if (current_ < 0 && !matches_.empty()) current_ = 0;
  // ShowCurrent is not called here, since it would pull the view back to the current match
  // whenever the log grows.
  count_->setText(CountText());
  Highlight();
}

void FindBar::Refresh() {
  // The delayed rebuild can fire after the switch has been turned off.
  if (!only_->isChecked()) return;
  RebuildProblems();
  Search();
}

void FindBar::RebuildProblems() {
  sinceRebuild_.start();
  const QString text = view_.document()->toPlainText();
  QString shown;
  // The entries are compared with line numbers counted from 0 and must ascend, as one forward walk
  // serves them all. For "a\nerror\nb" and the entry 1, characters 2 up to 7 are copied.
  const std::vector<qsizetype> starts = ProblemLines(text);
  qsizetype lineNumber = 0;
  qsizetype from = 0;
  std::size_t next = 0;
  while (next < starts.size() && from <= text.size()) {
    qsizetype end = text.indexOf(u'\n', from);
    if (end < 0) end = text.size();
    if (lineNumber == starts[next]) {
      if (!shown.isEmpty()) shown += u'\n';
      shown += QStringView(text).sliced(from, end - from);
      ++next;
    }
    ++lineNumber;
    from = end + 1;
  }
  QScrollBar* bar = problems_->verticalScrollBar();
  // Taken before setPlainText, which resets the scrolling. A view at its end stays at the end as
  // lines arrive; one scrolled up returns to the same value.
  const bool following = bar->value() >= bar->maximum();
  const int at = bar->value();
  problems_->setPlainText(shown);
  bar->setValue(following ? bar->maximum() : at);
}

void FindBar::Step(int by) {
  if (!isVisible()) {
    Open();
    return;
  }
  // Stepping needs all matches, so a pending count is done now; with the first match alone, a step
  // would wrap round to itself.
  if (Counting()) {
    countLater_.stop();
    CountAll();
  }
  if (matches_.empty()) return;
  const int count = MatchCount();
  // The remainder of a negative number is negative in C++, hence the added count: from match 0 of
  // 5, a step of -1 gives -1, then 4, the last match.
  current_ = ((current_ < 0 ? 0 : current_ + by) % count + count) % count;
  ShowCurrent();
}

void FindBar::Next() {
  Step(1);
}

void FindBar::Previous() {
  Step(-1);
}

void FindBar::ShowCurrent() {
  count_->setText(CountText());
  QPlainTextEdit* shown = Shown();
  if (current_ >= 0) {
    QTextCursor cursor(shown->document());
    cursor.setPosition(matches_[static_cast<std::size_t>(current_)]);
    cursor.setPosition(cursor.position() + static_cast<int>(field_->text().size()),
                       QTextCursor::KeepAnchor);
    shown->setTextCursor(cursor);
    shown->ensureCursorVisible();
  }
  // Needed even though scrolling highlights too: a match already in sight moves no scroll bar.
  Highlight();
}

// Every match in sight, the current one as the selection.
void FindBar::Highlight() {
  QPlainTextEdit* shown = Shown();
  if (!isVisible() || matches_.empty()) {
    shown->setExtraSelections({});
    return;
  }
  const int top = shown->cursorForPosition(QPoint(0, 0)).position();
  const QRect area = shown->viewport()->rect();
  const int bottom = shown->cursorForPosition(area.bottomRight()).position();
  const QTextBlock last = shown->document()->findBlock(bottom);
  const int end = last.isValid() ? last.position() + last.length() : bottom;
  // The range is widened to whole blocks, so matches in a long line that is partly out of sight
  // are included. The loop below starts by binary search, so matches above the screen cost next to
  // nothing.
  const int from = shown->document()->findBlock(top).position();
  QTextCharFormat format;
  format.setBackground(QColor(255, 236, 139));
  QList<QTextEdit::ExtraSelection> selections;
  const int length = static_cast<int>(field_->text().size());
  for (auto at = std::lower_bound(matches_.begin(), matches_.end(), from);
       at != matches_.end() && *at < end && selections.size() < kMostHighlights; ++at) {
    QTextCursor cursor(shown->document());
    cursor.setPosition(*at);
    cursor.setPosition(*at + length, QTextCursor::KeepAnchor);
    selections.push_back({cursor, format});
  }
  shown->setExtraSelections(selections);
}

}  // namespace kiln
