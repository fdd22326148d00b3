// SPDX-License-Identifier: GPL-3.0-or-later
// The about dialog: its layout, the hand cursor over its links, and what a
// click on a link starts.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "about/about.h"
#include "fixtures/xdg_fixture.h"
#include "platform/cursors.h"
#include "platform/formfont.h"
#include "seams/registryseam.h"
#include "support/findcontrol.h"
#include "support/memoryregistry.h"
#include "support/mousemove.h"
#include "support/programfolder.h"
#include "support/scripteddialogs.h"
#include "util/desktop/association.h"

namespace kiln::test {
namespace {

// Drives the real about dialog through its widgets and checks what a user would see and start.
// Widgets are found by object name or through the dialog's own list of links, and a click leads
// from a caption through the .htm association to a program launch. Where that lookup ends is set
// up beforehand: at the recording browser, or in an in-memory registry tree. The outcome is then
// read from the browser's recorded runs or from the messages the scripted dialogs collected.
// Registry, registered cursors, browser script and its record outlive a single test, so tests that
// change them depend on the resets around them.
std::string Text(const QLabel* label) {
  return label->text().toStdString();
}

// Gives the cursor's pixels, so two cursors can be compared by their picture. Only bitmap cursors
// have one; a standard shape such as a cross gives a null image.
QImage CursorImage(const QCursor& cursor) {
  return cursor.pixmap().toImage();
}

class AboutTest : public ::testing::Test {
 protected:
  // The registered browser is a recording script. GLib and Qt read the XDG
  // folders once per process, so one fixture serves every test.
  static void SetUpTestSuite() {
    // Held by pointer so that it is built and removed at fixed points of the suite, not during
    // static initialisation and program exit.
    xdg_ = new XdgFixture;
    browser_ = xdg_->AddRecordingProgram("browser");
    // In a folder with a blank, so the entry quotes it and the launcher starts it.
    xdg_->AddDefaultApplication("kilnmark-test-browser", ExecWord(browser_) + " %u", {"text/html"});
  }
  static void TearDownTestSuite() {
    delete xdg_;
    xdg_ = nullptr;
  }
  void SetUp() override {
    // Done before and after a test, so a tree set by AssociateHtm does not answer the next test's
    // clicks.
    UseRegistry({});
    InstallOpener(folder_.Dir());
    // The script and its record are shared by the suite. Without emptying it, runs from an earlier
    // test would count towards the number WaitForRecordedRuns waits for.
    WriteFile(RecordPath(browser_), "");
  }
  void TearDown() override { UseRegistry({}); }

  QLabel* Label(const char* name) const { return Find<QLabel>(*box_, name); }

  // Sent straight to the widget: the window system would drop a move to where
  // the pointer already is, as it is when a second dialog opens in the same place.
  void Click(QLabel* label) { QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(3, 3)); }

  // The walk answers from a tree whose "htm" class opens with command.
  void AssociateHtm(const std::string& command) {
    auto tree = std::make_shared<MemoryTree>();
    tree->SetValue(".htm", "", "htmlfile");
    // An empty command leaves .htm pointing at htmlfile but gives that class no open command, so
    // the walk finds the class and then nothing to start.
    if (!command.empty()) tree->SetValue("htmlfile\\shell\\open\\command", "", command);
    UseRegistry(MemoryRegistry::Factory(tree));
  }

  static XdgFixture* xdg_;
  // Path of the recording script. It also leads to the record of its runs, through RecordPath and
  // WaitForRecordedRuns.
  static std::string browser_;
  TempProgramFolder folder_;
  ScriptedDialogs dialogs_;
  // Built with the fixture, so the dialog already exists when SetUp runs. Being the last member it
  // is destroyed first, while the scripted dialogs and the program folder are still there.
  std::unique_ptr<Taboutbox> box_ = std::make_unique<Taboutbox>();
};

XdgFixture* AboutTest::xdg_ = nullptr;
std::string AboutTest::browser_;

TEST_F(AboutTest, WindowIsAFixedDialogWithoutButtons) {
  EXPECT_EQ(box_->windowTitle().toStdString(), "About...");
  EXPECT_EQ(box_->size(), QSize(424, 360));
  // Equal minimum and maximum sizes are what keep the user from resizing the window.
  EXPECT_EQ(box_->minimumSize(), box_->maximumSize());
  const auto flags = box_->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(box_->findChildren<QAbstractButton*>().isEmpty());

  box_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(box_.get()));
  // Measured with the frame, which has its final place only once the window is exposed. Centres
  // are whole pixels, so halving an odd difference may leave one over; the limit of 1 covers both
  // directions together.
  const QPoint offCentre = box_->frameGeometry().center() - box_->screen()->geometry().center();
  EXPECT_LE(offCentre.manhattanLength(), 1) << offCentre.x() << "," << offCentre.y();
}

TEST_F(AboutTest, ContainersAreThoseOfTheDesign) {
  const auto* panel = Find<QFrame>(*box_, "Panel1");
  EXPECT_EQ(panel->parentWidget(), box_.get());
  EXPECT_EQ(panel->frameShadow(), QFrame::Raised);
  struct {
    const char* name;
    const char* title;
  } const groups[] = {{"GroupBox1", "Quake Map Editing Pages"}, {"GroupBox2", "Other Cool Pages"}};
  for (const auto& g : groups) {
    const auto* group = Find<QGroupBox>(*box_, g.name);
    EXPECT_EQ(group->parentWidget(), box_.get()) << g.name;
    EXPECT_EQ(group->title().toStdString(), g.title);
    // The title is drawn whole.
    EXPECT_GE(group->width(), group->fontMetrics().horizontalAdvance(group->title())) << g.name;
  }
  // Each container lies within the dialog, none over another.
  const auto containers = FindAll<QWidget>(*box_, {"Panel1", "GroupBox1", "GroupBox2"});
  for (const QWidget* container : containers) {
    EXPECT_TRUE(box_->rect().contains(container->geometry()))
        << container->objectName().toStdString();
    // The parent checks above show that all three sit directly in the dialog, so their geometries
    // share one coordinate system. Edges that merely touch do not count as intersecting.
    for (const QWidget* other : containers) {
      if (other != container) {
        EXPECT_FALSE(container->geometry().intersects(other->geometry()))
            << container->objectName().toStdString();
      }
    }
  }
}

// The looks a label can have, told apart by font and text colour.
enum class Style { Plain, Heading, Red, Link };

TEST_F(AboutTest, LabelsMatchTheLayout) {
  struct Row {
    const char* name;
    const char* parent;
    Style style;
    const char* text;  // nullptr: filled in by us, checked elsewhere
  };
  const Row rows[] = {
      {"Label1", "Panel1", Style::Heading, "Kilnmark"},
      {"Label17", "Panel1", Style::Plain, "Version 1.0"},
      {"Label2", "Panel1", Style::Plain, nullptr},
      {"Label18", "Panel1", Style::Red, nullptr},
      {"Label3", "GroupBox1", Style::Plain, nullptr},
      {"Label4", "GroupBox1", Style::Link, nullptr},
      {"Label9", "GroupBox1", Style::Plain, nullptr},
      {"Label10", "GroupBox1", Style::Link, nullptr},
      {"Label5", "GroupBox1", Style::Plain, nullptr},
      {"Label6", "GroupBox1", Style::Link, nullptr},
      {"Label7", "GroupBox1", Style::Plain, nullptr},
      {"Label8", "GroupBox1", Style::Link, nullptr},
      {"Label11", "GroupBox2", Style::Plain, nullptr},
      {"Label12", "GroupBox2", Style::Link, nullptr},
      {"Label13", "GroupBox2", Style::Plain, nullptr},
      {"Label14", "GroupBox2", Style::Link, nullptr},
      {"Label15", "GroupBox2", Style::Plain, nullptr},
      {"Label16", "GroupBox2", Style::Link, nullptr},
  };
  // Plain labels are compared with the dialog's own font and palette, not with fixed values, so
  // the check holds under any desktop theme.
  const QFont dialogFont = box_->font();
  const QColor windowText = box_->palette().color(QPalette::WindowText);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const QLabel* label = Label(r.name);
    EXPECT_EQ(label->parentWidget()->objectName().toStdString(), r.parent);
    EXPECT_FALSE(label->text().isEmpty());
    if (r.text) {
      EXPECT_EQ(Text(label), r.text);
    }
    // Label15 wraps within a fixed size, so its size need not be its hint. The others must be
    // exactly as large as their text asks for.
    if (label->objectName() != "Label15") {
      EXPECT_EQ(label->size(), label->sizeHint());
    }

    const QFont font = label->font();
    const QColor colour = label->palette().color(QPalette::WindowText);
    switch (r.style) {
      case Style::Plain:
        EXPECT_EQ(font, dialogFont);
        EXPECT_EQ(colour, windowText);
        break;
      case Style::Heading:
        EXPECT_TRUE(font.bold());
        // A font set in points reports -1 here, so this also requires the heading's size to be set
        // in pixels.
        EXPECT_EQ(font.pixelSize(), 24);
        EXPECT_EQ(colour, QColor(0, 0, 128));
        break;
      case Style::Red:
        EXPECT_EQ(font, dialogFont);
        EXPECT_EQ(colour, QColor(255, 0, 0));
        break;
      case Style::Link:
        EXPECT_TRUE(font.underline());
        EXPECT_FALSE(font.bold());
        // Underlining is part of a font's comparison, so a link's font can never equal the
        // dialog's; the size is compared alone.
        EXPECT_EQ(font.pointSizeF(), dialogFont.pointSizeF());
        EXPECT_EQ(colour, QColor(0, 0, 255));
        break;
    }
  }
  EXPECT_EQ(dialogFont, FormFont());

  const QLabel* wrapped = Label("Label15");
  EXPECT_EQ(wrapped->minimumSize(), wrapped->maximumSize());
  EXPECT_TRUE(wrapped->wordWrap());
}

// Texts wider than the designed places are cut off or run into each other.
TEST_F(AboutTest, EveryLabelFitsItsPlace) {
  for (const char* container : {"Panel1", "GroupBox1", "GroupBox2"}) {
    SCOPED_TRACE(container);
    const auto* parent = Find<QWidget>(*box_, container);
    // Direct children only: their geometries are all relative to this container and can be
    // compared with its rectangle and with one another.
    const auto labels = parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    for (const QLabel* label : labels) {
      EXPECT_TRUE(parent->rect().contains(label->geometry())) << Text(label);
      for (const QLabel* other : labels) {
        if (other != label) {
          EXPECT_FALSE(label->geometry().intersects(other->geometry()))
              << Text(label) << " / " << Text(other);
        }
      }
    }
  }
  const QLabel* wrapped = Label("Label15");
  // Both limits together mean exactly two lines. With a line height of 14, two lines take 28 and
  // pass, three take 42 and break the first check, and one takes 14 and breaks the second.
  EXPECT_LE(wrapped->heightForWidth(143), 29) << "more than two lines";
  EXPECT_GT(wrapped->heightForWidth(143), wrapped->fontMetrics().height()) << "one line only";
}

TEST_F(AboutTest, MakerAndContactNameTheProject) {
  EXPECT_NE(Text(Label("Label2")).find("Kilnmark project"), std::string::npos);
  const std::string contact = Text(Label("Label18"));
  const std::string lead = "Questions or Comments?  ";
  // Has to stop the test on failure: with a text shorter than the lead, the substr below would
  // throw.
  ASSERT_EQ(contact.substr(0, lead.size()), lead);
  const std::string address = contact.substr(lead.size());
  EXPECT_EQ(address, "mail@kilnmark.github.io");
}

TEST_F(AboutTest, LinkCaptionsAreCompleteAddresses) {
  const auto& links = box_->LinkLabels();
  ASSERT_EQ(links.size(), 7);
  std::set<std::string> distinct;
  for (const QLabel* link : links) {
    // Strict mode refuses a malformed caption, such as one with a blank in it, where the tolerant
    // mode would repair it.
    const QUrl url(link->text(), QUrl::StrictMode);
    EXPECT_TRUE(url.isValid()) << Text(link);
    EXPECT_EQ(url.scheme().toStdString(), "https") << Text(link);
    EXPECT_FALSE(url.host().isEmpty()) << Text(link);
    // QUrl writes scheme and host in lower case, so a caption with capitals there would come back
    // different.
    EXPECT_EQ(url.toString(), link->text()) << "caption not in its plain form: " << Text(link);
    distinct.insert(Text(link));
  }
  // Equal captions fall together in the set, so seven remain only if no two links are the same.
  EXPECT_EQ(distinct.size(), 7u);
}

TEST_F(AboutTest, HandCursorIsOurTwoColourArtwork) {
  ASSERT_TRUE(CursorRegistered(kHandCursor));
  const QCursor hand = ProgramCursor(kHandCursor);
  EXPECT_EQ(hand.shape(), Qt::BitmapCursor);
  EXPECT_EQ(hand.hotSpot(), QPoint(0, 0));
  const QImage image = CursorImage(hand);
  ASSERT_EQ(image.size(), QSize(32, 32));
  // Collects whole pixel values, alpha included: a half-transparent edge pixel would count as a
  // further colour and break the limit of two.
  std::set<QRgb> opaque;
  int transparent = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const QRgb pixel = image.pixel(x, y);
      if (qAlpha(pixel) == 0)
        ++transparent;
      else
        opaque.insert(pixel);
    }
  }
  EXPECT_EQ(opaque.size(), 2u);
  EXPECT_GT(transparent, 0);
  EXPECT_NE(qAlpha(image.pixel(0, 0)), 0) << "the hot spot is the fingertip";
}

TEST_F(AboutTest, HandShowsOnALinkOnlyAfterTheFirstMove) {
  box_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(box_.get()));
  const QImage hand = CursorImage(ProgramCursor(kHandCursor));
  for (QLabel* link : box_->LinkLabels()) {
    // The attribute tells a cursor of the label's own from an inherited one; cursor() alone would
    // answer with the parent's.
    EXPECT_FALSE(link->testAttribute(Qt::WA_SetCursor)) << Text(link);
  }
  QLabel* name = Label("Label3");
  MoveOver(name);
  MoveOver(Label("Label1"));
  EXPECT_FALSE(name->testAttribute(Qt::WA_SetCursor));
  EXPECT_FALSE(Label("Label1")->testAttribute(Qt::WA_SetCursor));

  for (QLabel* link : box_->LinkLabels()) {
    SCOPED_TRACE(Text(link));
    MoveOver(link);
    EXPECT_TRUE(link->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(link->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(CursorImage(link->cursor()), hand);
  }
  EXPECT_FALSE(name->testAttribute(Qt::WA_SetCursor));
}

// As two presses of Help in one preferences dialog: each fresh dialog
// registers the hand again, replacing whatever cursor 5 was meanwhile.
TEST_F(AboutTest, EveryNewDialogRegistersTheHandAgain) {
  QWidget prefs;
  // Taken while the fixture's dialog still stands for a correct registration; the loop then
  // overwrites the cursor.
  const QImage hand = CursorImage(ProgramCursor(kHandCursor));
  box_.reset();
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    // Puts a standard shape in the hand's place, so the bitmap found below can only come from the
    // new dialog's constructor, before it is even shown.
    RegisterCursor(kHandCursor, QCursor(Qt::CrossCursor));
    auto box = std::make_unique<Taboutbox>(&prefs);
    EXPECT_EQ(ProgramCursor(kHandCursor).shape(), Qt::BitmapCursor);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    QLabel* link = box->LinkLabels().front();
    MoveOver(link);
    EXPECT_EQ(CursorImage(link->cursor()), hand);
  }
  EXPECT_EQ(CursorImage(ProgramCursor(kHandCursor)), hand) << "registration outlives the dialog";
}

TEST_F(AboutTest, ClickStartsTheRegisteredBrowserOnTheCaption) {
  box_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(box_.get()));
  QLabel* first = box_->LinkLabels().front();
  QLabel* last = box_->LinkLabels().back();
  Click(first);
  Click(first);
  Click(last);
  auto runs = WaitForRecordedRuns(browser_, 3);
  std::sort(runs.begin(), runs.end());  // started detached: they may finish in any order
  // A run is its list of arguments: the caption must arrive as one argument and nothing beside it.
  // The repeated first link shows that a second click starts the browser again.
  std::vector<std::vector<std::string>> expected = {{Text(first)}, {Text(first)}, {Text(last)}};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(runs, expected);
  EXPECT_TRUE(dialogs_.messages.empty());
  EXPECT_TRUE(box_->isVisible());
}

TEST_F(AboutTest, CommandLineIsProgramBlankAndCaptionAsOneWord) {
  // A browser that is not there: LaunchProgram's notice quotes the whole command line.
  AssociateHtm("kilnmark-no-browser --new-tab %1");
  box_->show();
  QLabel* link = box_->LinkLabels()[2];
  // The first word is read from the label here, before the second case changes its text. A caption
  // without blanks stays bare, while one with a blank is put in quotes.
  const struct {
    std::string caption;  // empty: as designed
    std::string word;
  } cases[] = {
      {"", Text(link)},
      {"https://www.example.com/my maps/é/", "\"https://www.example.com/my maps/é/\""},
  };
  for (const auto& c : cases) {
    if (!c.caption.empty()) link->setText(QString::fromStdString(c.caption));
    // Both cases share one message list, and the count below is for this click alone.
    dialogs_.messages.clear();
    Click(link);
    ASSERT_EQ(dialogs_.messages.size(), 1u) << c.word;
    EXPECT_EQ(dialogs_.messages[0].title, "Kilnmark");
    // The registered options are not passed on: from "kilnmark-no-browser --new-tab %1" only the
    // program name remains, followed by two blanks and the word.
    EXPECT_EQ(dialogs_.messages[0].text,
              "The file (kilnmark-no-browser  " + c.word + ") was not found.");
  }
}

TEST_F(AboutTest, NoAssociationLaunchesBlankAndAddressAndStaysOpen) {
  AssociateHtm("");
  // The desktop's browser made unrunnable (its interpreter is not there): a
  // start of it would show a second notice at once.
  struct PutBack {
    // The text is read when putBack is created, before the script is overwritten, and the
    // destructor writes it back even if an ASSERT leaves the test early. Later tests share this
    // script.
    std::string path, text = ReadFile(path);
    ~PutBack() { WriteFile(path, text); }
  } putBack{browser_};
  WriteFile(browser_, "#!/no/such/interpreter\n");
  box_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(box_.get()));
  bool openDuringNotice = false;
  // Runs while the notice is being answered, so it catches a dialog that hides first and comes
  // back afterwards.
  dialogs_.onMessage = [&](const MessageRequest&) { openDuringNotice = box_->isVisible(); };
  QLabel* link = box_->LinkLabels().back();
  Click(link);
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  const MessageRequest& notice = dialogs_.messages[0];
  EXPECT_EQ(notice.title, "Kilnmark");
  EXPECT_EQ(notice.icon, MsgIcon::None);
  // With no program found, the command line is just a blank and the caption, hence the blank after
  // the bracket. Either "file" or "path" is accepted before it; the rest must match exactly.
  const std::string quoted = "( " + Text(link) + ") was not found.";
  EXPECT_TRUE(notice.text == "The file " + quoted || notice.text == "The path " + quoted)
      << notice.text;
  EXPECT_TRUE(openDuringNotice);
  EXPECT_TRUE(box_->isVisible());
}

TEST_F(AboutTest, UnreadableRegistrationIsReportedAsAnError) {
  auto tree = std::make_shared<MemoryTree>();
  // The class name is stored as binary data where the walk expects text. The tree is built by hand
  // because AssociateHtm cannot choose a value's kind.
  tree->SetValue(".htm", "", "", RegValueKind::Binary);
  UseRegistry(MemoryRegistry::Factory(tree));
  box_->show();
  Click(box_->LinkLabels().front());
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  // The quotes are empty because the value being read is the key's unnamed default one.
  EXPECT_EQ(dialogs_.messages[0].text, "Invalid data type for ''.");
  // The stop icon sets this error apart from the notice of a failed launch, which has none.
  EXPECT_EQ(dialogs_.messages[0].icon, MsgIcon::Stop);
  EXPECT_TRUE(box_->isVisible());
}

}  // namespace
}  // namespace kiln::test
