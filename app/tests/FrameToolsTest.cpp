// The tool commands through the main frame: slicing, About, the manual and
// the update offer with its download from a loopback server of the test's own.
#include "AboutDialog.h"
#include "FileChooser.h"
#include "FrameTestSupport.h"
#include "HelpDialog.h"
#include "PointSliceDialog.h"
#include "SetupDownload.h"
#include "SetupDownloadDialog.h"
#include "StatusView.h"
#include "TaskTestSupport.h"
#include "UpdateVersionEvent.h"
#include "las_samples.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace frametest;
namespace fs = std::filesystem;

namespace {

// Answers each modal dialog with what answer() says, after recording it.
class ScriptedDialogs : public wxModalDialogHook
{
public:
    // One record per dialog the hook intercepts; box is true only for message dialogs, and message
    // stays empty for every other dialog, such as the slicing or About dialog.
    struct Shown {
        std::string title, message;
        bool box;
    };

    // Registering in the constructor means every ShowModal in the program goes through Enter for
    // as long as this hook exists, so a test must create it before the command that opens dialogs.
    explicit ScriptedDialogs(std::function<int(wxDialog *)> answer) : m_answer(std::move(answer)) { Register(); }

    // In the order the dialogs were opened; tests index into it, so shown[1] is the second dialog
    // of the run.
    std::vector<Shown> shown;

    // Keeps only the message boxes, so the slicing dialog itself never counts; Slice's callers can
    // then expect an empty list when nothing went wrong and exactly one entry for a single
    // refusal.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> messages;
        for (const Shown &s : shown)
            if (s.box)
                messages.push_back(s.message);
        return messages;
    }

protected:
    // Whatever m_answer returns becomes the result of ShowModal without the dialog being shown
    // modally; the title is read first, so a record exists even for dialogs the answer ignores.
    int Enter(wxDialog *dialog) override
    {
        Shown record{dialog->GetTitle().utf8_string(), std::string(), false};
        // Message boxes of every kind derive from wxMessageDialogBase; only they carry a message
        // worth recording.
        if (auto *box = dynamic_cast<wxMessageDialogBase *>(dialog)) {
            record.message = box->GetMessage().utf8_string();
            record.box = true;
        }
        // Recorded before answering, so a dialog that the answer itself opens lands after this one
        // in shown.
        shown.push_back(record);
        return m_answer(dialog);
    }
    void Exit(wxDialog *) override {}

private:
    std::function<int(wxDialog *)> m_answer;
};

// Stands for the file dialog: every AskPath returns the same path and true, even when that path is
// empty; the filter index keeps the base class's value.
class FixedChooser : public FileChooser
{
public:
    explicit FixedChooser(std::string path) : m_path(std::move(path)) {}
    bool AskPath(wxWindow *, const wxString &, const wxString &, long, wxString *path) override
    {
        *path = wxString::FromUTF8(m_path.c_str());
        return true;
    }

private:
    std::string m_path;
};

// Collects the files in the LAS file's folder whose names begin with its stem and an underscore,
// e.g. ribbon.las gives the prefix "ribbon_" and matches ribbon_0_1_0.las; rfind from 0 is a
// prefix test. Order follows the directory listing, so callers only count or sum.
std::vector<fs::path> PiecesOf(const fs::path &las)
{
    std::vector<fs::path> pieces;
    const std::string stem = las.stem().string() + "_";
    for (const auto &entry : fs::directory_iterator(las.parent_path()))
        if (entry.path().filename().string().rfind(stem, 0) == 0)
            pieces.push_back(entry.path());
    return pieces;
}

// Adds to the frame fixture a fresh temporary folder per test, plus the slicing helper that
// scripts the whole dialog round.
class FrameToolsTest : public FrameTest
{
protected:

    // Slices path with the counts typed into the dialog; the file comes
    // through the frame's chooser and the dialog's own browse button.
    std::vector<std::string> Slice(const std::string &path, std::vector<wxString> counts)
    {
        // The dialog's browse button asks the frame's chooser, so the file arrives by the same
        // route a user's choice takes.
        frame->SetFileChooser(std::make_unique<FixedChooser>(path));
        // Lives until Slice returns, so the hook covers the slicing dialog and any message box the
        // command shows; path and counts are captured by reference and must outlive it, which they
        // do.
        ScriptedDialogs dialogs([&](wxDialog *dialog) {
            auto *slice = dynamic_cast<PointSliceDialog *>(dialog);
            if (!slice)
                return int(wxID_OK);
            // With an empty path the browse press is skipped and the dialog holds no file, which
            // is how the "Choose the LAS file" refusal is reached.
            if (!path.empty()) {
                // A synthetic button event, sent with the button as its object and processed at
                // once, so the file is chosen before the counts are typed.
                wxCommandEvent browse(wxEVT_BUTTON, int(PointSliceDialog::ID_BUTTON1));
                browse.SetEventObject(slice->BrowseButton);
                slice->BrowseButton->GetEventHandler()->ProcessEvent(browse);
            }
            // counts needs at least three entries, one per axis; ChangeValue sets the text without
            // raising text-change events.
            for (int k = 0; k < 3; k++)
                slice->SliceText[k]->ChangeValue(counts[k]);
            // OK is returned even when the dialog would keep OK disabled, so the frame's own
            // checks are exercised.
            return int(wxID_OK);
        });
        Click(CorvaneFrame::ID_RIBBON_SLICE);
        // The slicing runs as a background task; two minutes bound the wait, and a slicing that
        // never ends fails here instead of hanging.
        EXPECT_TRUE(PumpWithIdleUntil([this] { return !frame->IsTaskRunning(); }, 120000));
        // Only message boxes: errors shown by the dialog or the frame.
        return dialogs.Messages();
    }

    // Each test builds a new fixture, so every test slices in an empty folder and PiecesOf sees
    // only its own pieces.
    TempDir dir;
};

} // namespace

// ---- Slicing -------------------------------------------------------------------------------

TEST_F(FrameToolsTest, SlicingACorridorTwoByThreeByOneWritesSixPiecesHoldingEveryPoint)
{
    // A generated corridor whose point count is known beforehand, so the pieces can be summed
    // against it.
    lasgen::CorridorSpec spec;
    spec.points = 60000;
    spec.length = 120;
    // Along the X axis, so that every cell of the grid holds ground.
    spec.start_azimuth = M_PI / 2;
    // One thread for the generator.
    spec.threads = 1;
    const std::string las = dir.file("ribbon.las");
    std::string error;
    ASSERT_TRUE(lasgen::write_corridor(spec, las, &error)) << error;

    std::vector<wxString> progress;
    // Skip lets the frame's own handler still run; the label is read after each progress event to
    // prove the status panel was updated during the task.
    frame->Bind(EVT_TASK_PROGRESS, [&](TaskThreadEvent &event) {
        event.Skip();
        progress.push_back(frame->GetStatusView()->GetProgressMessage());
    });
    // Counts per axis 2, 3 and 1 give 2 × 3 × 1 = 6 pieces.
    const std::vector<std::string> boxes = Slice(las, {"2", "3", "1"});
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0]);
    EXPECT_FALSE(progress.empty()) << "the status panel showed no progress";
    // The progress gives way to what was written where.
    EXPECT_FALSE(frame->GetStatusView()->IsShowingPercent());
    EXPECT_EQ(frame->GetStatusView()->GetProgressLabel(),
              "Slicing finished: 6 pieces written to " + dir.path().string() + " as ribbon_X_Y_Z.las.");

    // Every point must land in exactly one piece: the six counts together must equal the 60000
    // generated.
    const std::vector<fs::path> pieces = PiecesOf(las);
    EXPECT_EQ(6u, pieces.size());
    long long total = 0;
    // The call fills six doubles; only its returned count is used here.
    double box[6];
    for (const fs::path &piece : pieces)
        total += velmo_read_point_number(piece.c_str(), box);
    EXPECT_EQ(60000, total);
}

TEST_F(FrameToolsTest, SlicingARealSampleKeepsItsPointCount)
{
    // Sliced from a copy inside the temporary folder, so the pieces are written beside the copy
    // and the sample's own folder is left untouched.
    const fs::path sample = las_sample("1.2-with-color.las");
    const fs::path copy = dir.path() / "sample.las";
    fs::copy_file(sample, copy);
    double box[6];
    // The reference count comes from the same reader that later counts the pieces.
    const int points = velmo_read_point_number(copy.c_str(), box);
    ASSERT_GT(points, 0);

    // 2 × 2 × 1 gives four pieces; only the sum of their points is checked.
    EXPECT_TRUE(Slice(copy.string(), {"2", "2", "1"}).empty());
    long long total = 0;
    for (const fs::path &piece : PiecesOf(copy))
        total += velmo_read_point_number(piece.c_str(), box);
    EXPECT_EQ(points, total);
}

TEST_F(FrameToolsTest, UnusableCountsOrNoFileStartNothingAndSayWhy)
{
    lasgen::CorridorSpec spec;
    spec.points = 2000;
    spec.threads = 1;
    const std::string las = dir.file("small.las");
    std::string error;
    ASSERT_TRUE(lasgen::write_corridor(spec, las, &error)) << error;

    // Each triple breaks the count rules in one way: zero, negative, not a number, empty, trailing
    // letters, a comma or point fraction, trailing words, and a product of 99999³, about 10¹⁵
    // pieces, too many.
    const std::vector<std::vector<wxString>> refused = {{"0", "1", "1"},     {"2", "-1", "-1"}, {"a", "2", "2"},
                                                        {"2", "", "2"},      {"1", "1", "0x"},
                                                        {"2,5", "1", "1"},   {"1", "2.9", "1"},
                                                        {"1", "1", "3 slices"},
                                                        {"99999", "99999", "99999"}};
    // Each refused triple must show exactly one message box and start no slicing.
    for (const auto &counts : refused) {
        SCOPED_TRACE((counts[0] + "," + counts[1] + "," + counts[2]).ToStdString());
        const std::vector<std::string> boxes = Slice(las, counts);
        ASSERT_EQ(1u, boxes.size());
        // The whole-number rule's message names the failing axis, so only its shared part is
        // matched; the piece limit has a fixed text.
        EXPECT_TRUE(boxes[0].find("slice count must be a whole number of at least 1") != std::string::npos ||
                    boxes[0] == "The slice counts ask for too many pieces.")
            << boxes[0];
    }
    // FixedChooser from the last run stays installed, but the empty path skips the browse press,
    // so the dialog has no file.
    const std::vector<std::string> boxes = Slice("", {"2", "2", "2"});
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Choose the LAS file to slice with the \"...\" button.", boxes[0]);
    // Not one of the refused runs wrote a piece.
    EXPECT_TRUE(PiecesOf(las).empty());
}

TEST_F(FrameToolsTest, AFileThatIsNotLasShowsTheLibrarysMessage)
{
    // A text file with a .las name, to reach the LAS reader's own refusal.
    const std::string text = dir.file("notes.las");
    std::ofstream(text) << "not a point cloud\n";
    const std::vector<std::string> boxes = Slice(text, {"2", "1", "1"});
    // The dialog refuses the file when it is chosen and keeps OK disabled;
    // the script presses OK all the same, and the frame has no file to cut.
    ASSERT_FALSE(boxes.empty());
    // The message must begin with the program's sentence; the text after "Not a LAS file: " comes
    // from the library and is not checked.
    EXPECT_EQ(0u, boxes[0].find("The file is not a LAS file this program can read.\nNot a LAS file: ")) << boxes[0];
    EXPECT_TRUE(PiecesOf(text).empty());
    EXPECT_FALSE(frame->IsTaskRunning());
}

TEST_F(FrameToolsTest, SliceWhileATaskRunsIsRefusedButAboutAndHelpStillOpen)
{
    // A larger file, so that the slicing is still running when the following clicks arrive, as the
    // assert below requires.
    lasgen::CorridorSpec spec;
    spec.points = 20000;
    spec.threads = 1;
    const std::string las = dir.file("big.las");
    std::string error;
    ASSERT_TRUE(lasgen::write_corridor(spec, las, &error)) << error;
    // Installed for completeness; the script below hands the file to the dialog directly rather
    // than through browse.
    frame->SetFileChooser(std::make_unique<FixedChooser>(las));
    std::vector<wxString> opened;
    ScriptedDialogs dialogs([&](wxDialog *dialog) {
        // The class name of each dialog, for reading failures; the asserts below use shown.
        opened.push_back(dialog->GetClassInfo()->GetClassName());
        if (auto *slice = dynamic_cast<PointSliceDialog *>(dialog)) {
            // Sets the file the way a browse would; only the X count is changed, so the eight
            // pieces expected below rely on the other two fields' defaults multiplying to 1.
            slice->ShowFileFacts(wxString::FromUTF8(las.c_str()));
            slice->SliceText[0]->ChangeValue("8");
        }
        return int(wxID_OK);
    });
    Click(CorvaneFrame::ID_RIBBON_SLICE);
    ASSERT_TRUE(frame->IsTaskRunning());
    // A second slice while the task runs must be refused with a box, without opening the slicing
    // dialog again.
    Click(CorvaneFrame::ID_RIBBON_SLICE);
    Click(CorvaneFrame::ID_RIBBON_ABOUT);
    Click(CorvaneFrame::ID_RIBBON_HELP);
    // Four dialogs: the first slicing dialog, the refusal box, About and the manual.
    ASSERT_EQ(4u, dialogs.shown.size());
    EXPECT_EQ("Task is running...", dialogs.shown[1].message);
    EXPECT_EQ("About", dialogs.shown[2].title);
    EXPECT_EQ("Manual", dialogs.shown[3].title);
    // Waited for before the fixture ends, so the eight pieces can be counted and no task outlives
    // the test.
    ASSERT_TRUE(PumpWithIdleUntil([this] { return !frame->IsTaskRunning(); }, 120000));
    EXPECT_EQ(8u, PiecesOf(las).size());
}

// ---- About and the manual ------------------------------------------------------------------

TEST_F(FrameToolsTest, AboutShowsThePictureTheVersionAndOk)
{
    // Read inside the hook, while the dialog exists, because it is gone once Click returns.
    wxString title;
    bool picture = false, ok = false;
    ScriptedDialogs dialogs([&](wxDialog *dialog) {
        if (auto *about = dynamic_cast<AboutDialog *>(dialog)) {
            title = about->TitleText->GetLabel();
            picture = about->PictureButton->GetBitmapLabel().IsOk();
            // The button must be the standard OK so that it ends the modal dialog.
            ok = about->OkButton->GetId() == wxID_OK && about->OkButton->GetLabel() == "OK";
        }
        return int(wxID_OK);
    });
    Click(CorvaneFrame::ID_RIBBON_ABOUT);
    ASSERT_EQ(1u, dialogs.shown.size());
    EXPECT_EQ("About", dialogs.shown[0].title);
    // The label joins the program name with the version constant.
    EXPECT_EQ(wxString("Corvane v") + cvVersion, title);
    EXPECT_TRUE(picture) << "icons/about.png was not found beside the program";
    EXPECT_TRUE(ok);
}

TEST_F(FrameToolsTest, HelpShowsTheManualBesideTheProgramWhateverTheWorkingDirectory)
{
    // Working directory moved into the temporary folder, so a manual looked up relative to it
    // would not be found.
    const wxString before = wxGetCwd();
    ASSERT_TRUE(wxSetWorkingDirectory(wxString::FromUTF8(dir.path().c_str())));
    wxString address, pageTitle;
    ScriptedDialogs dialogs([&](wxDialog *dialog) {
        if (auto *help = dynamic_cast<HelpDialog *>(dialog)) {
            // Without a web view backend there is nothing to read; address stays empty and the
            // later checks fail.
            wxWebView *view = help->GetWebView();
            if (!view)
                return int(wxID_OK);
            // The hook stands for the modal loop: the page loads meanwhile.
            dialog->Show();
            // Up to 20 seconds for the page to finish and report its title.
            PumpEventsUntil([&] { return !view->IsBusy() && !view->GetCurrentTitle().empty(); }, 20000);
            address = view->GetCurrentURL();
            pageTitle = view->GetCurrentTitle();
            // Hidden again before the hook answers, as a modal loop would leave it.
            dialog->Hide();
        }
        return int(wxID_OK);
    });
    Click(CorvaneFrame::ID_RIBBON_HELP);
    // Restored before any assertion, so a failing ASSERT cannot leave the remaining tests in the
    // temporary folder.
    wxSetWorkingDirectory(before);
    ASSERT_EQ(1u, dialogs.shown.size());
    EXPECT_EQ("Manual", dialogs.shown[0].title);
    // The manual file must exist where the dialog looks, or the address checks below would prove
    // nothing.
    ASSERT_TRUE(fs::exists(HelpDialog::ManualPath().utf8_string())) << HelpDialog::ManualPath();
    EXPECT_TRUE(address.EndsWith("/doc/manual.html")) << address;
    // The page must not come from the working directory set above.
    EXPECT_FALSE(address.StartsWith(wxString("file://") + wxString::FromUTF8(dir.path().c_str()))) << address;
    EXPECT_EQ("Corvane user manual", pageTitle);
}

// ---- Update offer and download -------------------------------------------------------------

namespace {

// Runs the update offer through the frame with its data folder redirected into the temporary
// folder and a local HTTP server per test.
class UpdateOfferTest : public FrameToolsTest
{
protected:
    // XDG_DATA_HOME is saved before the base setup and set after it, so the frame's download
    // folder falls inside the temporary folder; folder is where the tests expect downloads to
    // appear.
    void SetUp() override
    {
        const char *old = getenv("XDG_DATA_HOME");
        if (old)
            savedDataHome = old;
        hadDataHome = old != nullptr;
        FrameToolsTest::SetUp();
        // After a fatal failure the environment is left alone; TearDown still restores it from the
        // saved values.
        if (HasFatalFailure())
            return;
        setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
        folder = dir.path() / std::string(wxTheApp->GetAppName().utf8_string());
    }
    // Order matters: the download is stopped before the drip server goes, the hook before the
    // frame's teardown, and the environment is put back for later tests.
    void TearDown() override
    {
        // The server sends until the download is gone.
        if (frame && frame->GetSetupDownload())
            frame->GetSetupDownload()->Stop();
        dripServer.reset();
        dialogs.reset();
        // Restored only if it existed; otherwise removed so later tests see no value at all.
        if (hadDataHome)
            setenv("XDG_DATA_HOME", savedDataHome.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        FrameToolsTest::TearDown();
    }

    // Posts the offer as the update check would and answers Yes to the
    // download, No to starting the setup and closeAnswer to a question on
    // closing; with wait, returns the dialogs shown once the download is
    // over.
    std::vector<ScriptedDialogs::Shown> Offer(const std::string &version, const std::string &url, int size,
                                              const std::string &description = "Faster sections",
                                              int setupAnswer = wxID_NO, bool wait = true)
    {
        // Each call replaces the hook. Message boxes without Yes/No are only acknowledged;
        // "Warning" gets closeAnswer, read when the box appears so a test can change it between
        // closes; "Update" gets Yes; any other Yes/No box, the setup question, gets setupAnswer.
        dialogs = std::make_unique<ScriptedDialogs>([this, setupAnswer](wxDialog *dialog) {
            auto *box = dynamic_cast<wxMessageDialogBase *>(dialog);
            if (!box || !(box->GetMessageDialogStyle() & wxYES_NO))
                return int(wxID_OK);
            if (dialog->GetTitle() == "Warning")
                return closeAnswer;
            return int(dialog->GetTitle() == "Update" ? wxID_YES : setupAnswer);
        });
        // Queued on the heap: wxQueueEvent takes ownership of the event.
        auto *event = new UpdateVersionEvent;
        event->SetVersion(version.c_str());
        event->SetUrl(url.c_str());
        event->SetDescription(description.c_str());
        event->SetFileSize(size);
        wxQueueEvent(frame, event);
        // Handled here and now: on a loaded machine a short pump may end
        // before the offer is handled, and an unstarted download looks ended.
        static_cast<wxEvtHandler *>(frame)->ProcessPendingEvents();
        // A short pump lets the "Update" answer start the download.
        PumpWithIdleFor(100);
        // The frame drops its download dialog when the download ends, so its absence marks the
        // end, successful or not.
        if (wait) {
            EXPECT_TRUE(PumpWithIdleUntil([this] { return !frame->GetSetupDownload(); }, 30000))
                << "the download did not end";
        }
        // A copy: the hook and its records are replaced on the next Offer.
        return dialogs->shown;
    }

    // Offers a download from a server that sends one byte of the setup file
    // every tenth of a second for minutes; returns once bytes arrive.
    SetupDownloadDialog *StartEndlessDownload()
    {
        // The first piece is the first 100 bytes of an answer for 4000 bytes, headers included;
        // 2999 one-byte "x" pieces follow, one each 100 ms, so completion would take about 300
        // seconds, longer than any test waits.
        std::vector<std::string> pieces{tasktest::OneShotHttpServer::Answer(Binary(4000)).substr(0, 100)};
        pieces.resize(3000, "x");
        dripServer = std::make_unique<tasktest::OneShotHttpServer>(pieces, false, 100);
        // No wait, so it returns while the download is running.
        Offer("99.0.0", Url(dripServer->port()), 4000, "x", wxID_NO, false);
        SetupDownloadDialog *download = frame->GetSetupDownload();
        EXPECT_TRUE(download);
        // Bytes received prove the download is under way, so the partial file exists before the
        // test acts.
        EXPECT_TRUE(download && PumpWithIdleUntil([download] { return download->GetReceived() > 0; }, 10000));
        return download;
    }

    // A download in progress is written to a file ending in .part.
    bool PartialFileExists() const
    {
        for (const fs::path &file : FolderFiles())
            if (file.extension() == ".part")
                return true;
        return false;
    }

    // The server answers any request, so the path only matters for the request-line check.
    std::string Url(unsigned short port) const
    {
        return "http://127.0.0.1:" + std::to_string(port) + "/cv/corvane_setup";
    }

    // Deterministic binary content: byte i is (i × 7 + 3) mod 256, e.g. i = 0 gives 3, i = 219
    // gives 1536 mod 256 = 0; since 7 is odd, every 256 bytes hold each value once, NULs included,
    // so a text-only copy would fail the comparisons.
    static std::string Binary(size_t size)
    {
        std::string body(size, '\0');
        for (size_t i = 0; i < size; i++)
            body[i] = char((i * 7 + 3) & 0xff);
        return body;
    }

    // Empty when the folder does not exist, so tests of offers never made can expect an empty list
    // without creating the folder.
    std::vector<fs::path> FolderFiles() const
    {
        std::vector<fs::path> files;
        if (fs::exists(folder))
            for (const auto &entry : fs::directory_iterator(folder))
                files.push_back(entry.path());
        return files;
    }

    // Saved value of XDG_DATA_HOME; meaningful only when hadDataHome is true.
    std::string savedDataHome;
    bool hadDataHome = false;
    fs::path folder;
    std::unique_ptr<ScriptedDialogs> dialogs;
    // Answer to the close question; tests set it before calling Close.
    int closeAnswer = wxID_NO;
    // Held by the fixture so the endless sender outlives StartEndlessDownload and is reset in
    // TearDown after the download stops.
    std::unique_ptr<tasktest::OneShotHttpServer> dripServer;
};

} // namespace

TEST_F(UpdateOfferTest, ANewerVersionIsDownloadedWholeAndMadeExecutable)
{
    const std::string body = Binary(200000);
    const std::string answer = tasktest::OneShotHttpServer::Answer(body);
    // The answer arrives in two pieces split at byte 70000, so the file must be assembled across
    // reads.
    tasktest::OneShotHttpServer server({answer.substr(0, 70000), answer.substr(70000)});
    // The description holds a backslash and n, shown as a line break in the question below.
    const auto shown = Offer("99.0.1", Url(server.port()), (int)body.size(), "Faster sections\\nNew export");
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ("Update", shown[0].title);
    EXPECT_EQ("New version:99.0.1\nFaster sections\nNew export\nWill you download it now?", shown[0].message);
    EXPECT_EQ("Setup", shown[1].title);
    EXPECT_EQ("Download finished,will you setup it now?", shown[1].message);
    // The request line must begin with GET and the address's path.
    EXPECT_EQ(0u, server.request().rfind("GET /cv/corvane_setup ", 0)) << server.request();

    const fs::path setup = folder / "corvane_99.0.1_setup";
    // Only the final file remains; no .part survives a finished download.
    ASSERT_EQ(std::vector<fs::path>{setup}, FolderFiles());
    EXPECT_EQ(body, read_bytes(setup.string()));
    struct stat info;
    ASSERT_EQ(0, stat(setup.c_str(), &info));
    // The downloaded setup must be executable by its owner, or Yes to setup could not start it.
    EXPECT_TRUE(info.st_mode & S_IXUSR);
}

TEST_F(UpdateOfferTest, YesToSetupStartsTheDownloadedInstaller)
{
    const fs::path marker = dir.path() / "installer-ran";
    // The marker appears whole, by a rename: seen before the echo had
    // written it, it read empty whenever the machine was busy.
    const std::string script =
        "#!/bin/sh\necho ran > '" + marker.string() + ".part' && mv '" + marker.string() + ".part' '" + marker.string() + "'\n";
    tasktest::OneShotHttpServer server({tasktest::OneShotHttpServer::Answer(script)});
    const auto shown = Offer("99.0.2", Url(server.port()), (int)script.size(), "x", wxID_YES);
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ("Setup", shown[1].title);
    // The installer runs apart from the test, so the marker is polled for up to 10 seconds.
    EXPECT_TRUE(PumpWithIdleUntil([&] { return fs::exists(marker); }, 10000)) << "the installer did not run";
    EXPECT_EQ("ran\n", read_bytes(marker.string()));
}

TEST_F(UpdateOfferTest, AnEqualOrOlderVersionOrAHostileVersionTextOffersNothing)
{
    const unsigned short nobody = tasktest::ClosedPort();
    // Equal, older, path-like, command-like, empty-component and trailing-dot versions; the closed
    // port means a download, if offered, could only fail, and an empty list shows no question was
    // asked.
    for (const std::string &version : {std::string(cvVersion), std::string("0.0.1"), std::string("../../../tmp/x"),
                                      std::string("99.0.0/../../x"), std::string("99.0.0 ; rm"),
                                      std::string("99..1"), std::string("99.0.0.")}) {
        SCOPED_TRACE(version);
        EXPECT_TRUE(Offer(version, Url(nobody), 1).empty());
    }
    // No offer, so the download folder is never created.
    EXPECT_FALSE(fs::exists(folder));
}

// Yes would only lead to a refusal: such an offer is not made.
TEST_F(UpdateOfferTest, AnOfferThatCannotBeDownloadedIsNotMade)
{
    const std::string url = Url(tasktest::ClosedPort());
    // https, ftp, no scheme, a port above 65535, a size one over the limit and a negative size:
    // each is refused before asking.
    const struct {
        std::string url;
        int size;
    } offers[] = {{"https://127.0.0.1/cv/corvane_setup", 1000}, {"ftp://127.0.0.1/setup", 1000},
                  {"127.0.0.1/setup", 1000},                     {"http://127.0.0.1:99999/setup", 1000},
                  {url, int(SetupDownload::SIZE_LIMIT + 1)},    {url, -1}};
    for (const auto &offer : offers) {
        SCOPED_TRACE(offer.url + " " + std::to_string(offer.size));
        EXPECT_TRUE(Offer("99.0.0", offer.url, offer.size).empty());
    }
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(UpdateOfferTest, ARefusedConnectionSaysSoAndLeavesNoFile)
{
    // Yes to the offer, then one box that names the refused host.
    const auto shown = Offer("99.0.0", Url(tasktest::ClosedPort()), 1000);
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ("Cannot connect to the update server 127.0.0.1.", shown[1].message);
    EXPECT_TRUE(FolderFiles().empty());
}

TEST_F(UpdateOfferTest, AnErrorStatusIsNotSaved)
{
    // An error status is refused rather than saved as the setup.
    tasktest::OneShotHttpServer server({tasktest::OneShotHttpServer::Answer("no such file", "404 Not Found")});
    const auto shown = Offer("99.0.0", Url(server.port()), 12);
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ("The update server answered with status 404 instead of sending the setup file.", shown[1].message);
    EXPECT_TRUE(FolderFiles().empty());

    // A redirect is not followed; it is refused like any status other than 200.
    tasktest::OneShotHttpServer moved({tasktest::OneShotHttpServer::Answer("elsewhere", "302 Found")});
    const auto again = Offer("99.0.0", Url(moved.port()), 9);
    ASSERT_EQ(2u, again.size());
    EXPECT_EQ("The update server answered with status 302 instead of sending the setup file.", again[1].message);
    EXPECT_TRUE(FolderFiles().empty());
}

TEST_F(UpdateOfferTest, AShortBodyIsRemovedAndAnEarlierSetupFileKept)
{
    // An earlier setup of the same version sits at the final name.
    fs::create_directories(folder);
    const fs::path setup = folder / "corvane_99.0.0_setup";
    std::ofstream(setup) << "earlier";
    const std::string body = Binary(5000);
    // Announced and declared 5000 bytes, only 3000 sent.
    std::string answer = tasktest::OneShotHttpServer::Answer(body);
    // Dropping the last 2000 bytes of the answer leaves 3000 of the 5000 declared body bytes.
    answer.resize(answer.size() - 2000);
    tasktest::OneShotHttpServer server({answer});
    const auto shown = Offer("99.0.0", Url(server.port()), 5000);
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ("The download stopped after 3000 of 5000 bytes.", shown[1].message);
    // The failed attempt leaves neither a .part nor a changed setup file.
    EXPECT_EQ(std::vector<fs::path>{setup}, FolderFiles());
    EXPECT_EQ("earlier", read_bytes(setup.string()));

    // Without a declared length the announced size is the measure.
    tasktest::OneShotHttpServer undeclared({tasktest::OneShotHttpServer::Answer(body.substr(0, 3000), "200 OK",
                                                                               false)});
    const auto again = Offer("99.0.0", Url(undeclared.port()), 5000);
    ASSERT_EQ(2u, again.size());
    EXPECT_EQ("The download stopped after 3000 of 5000 bytes.", again[1].message);
    EXPECT_EQ("earlier", read_bytes(setup.string()));
}

TEST_F(UpdateOfferTest, ALongBodyIsNotOfferedAsComplete)
{
    const std::string body = Binary(6000);
    // Without a declared length the surplus is only seen while receiving; the message says more
    // than announced.
    tasktest::OneShotHttpServer undeclared({tasktest::OneShotHttpServer::Answer(body, "200 OK", false)});
    const auto shown = Offer("99.0.0", Url(undeclared.port()), 5000);
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ("The update server sent more than the announced 5000 bytes.", shown[1].message);
    EXPECT_TRUE(FolderFiles().empty());

    // With a declared length of 6000 the mismatch is known from the headers and named with both
    // numbers.
    tasktest::OneShotHttpServer declared({tasktest::OneShotHttpServer::Answer(body)});
    const auto again = Offer("99.0.0", Url(declared.port()), 5000);
    ASSERT_EQ(2u, again.size());
    EXPECT_EQ("The update server sends 6000 bytes, but 5000 were announced.", again[1].message);
    EXPECT_TRUE(FolderFiles().empty());
}

TEST_F(UpdateOfferTest, WithoutAnAnnouncedSizeTheServersLengthDecides)
{
    const std::string body = Binary(3000);
    tasktest::OneShotHttpServer declared({tasktest::OneShotHttpServer::Answer(body)});
    // Size 0 announces nothing, so the declared Content-Length of 3000 alone decides completeness.
    const auto shown = Offer("99.0.0", Url(declared.port()), 0);
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ("Download finished,will you setup it now?", shown[1].message);
    EXPECT_EQ(body, read_bytes((folder / "corvane_99.0.0_setup").string()));

    tasktest::OneShotHttpServer undeclared({tasktest::OneShotHttpServer::Answer(body, "200 OK", false)});
    // Neither an announced nor a declared size: nothing tells where the file ends, so it is
    // refused.
    const auto again = Offer("99.0.1", Url(undeclared.port()), 0);
    ASSERT_EQ(2u, again.size());
    EXPECT_EQ("The update server did not say how large the setup file is.", again[1].message);
    EXPECT_FALSE(fs::exists(folder / "corvane_99.0.1_setup"));
}

TEST_F(UpdateOfferTest, ASilentServerEndsTheDownloadAfterTheTimeout)
{
    // The third argument sets the 2-second answer timeout the message reports, held for this
    // test's scope.
    tasktest::UpdateServerConfig config("", 0, 2);
    // Accepts the connection and never sends.
    tasktest::OneShotHttpServer silent({}, true);
    wxStopWatch clock;
    const auto shown = Offer("99.0.0", Url(silent.port()), 5000);
    // Under 8 seconds shows the 2-second limit ended the wait.
    EXPECT_LT(clock.Time(), 8000);
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ("The update server 127.0.0.1 did not answer in 2 seconds.", shown[1].message);
    EXPECT_TRUE(FolderFiles().empty());
}

TEST_F(UpdateOfferTest, AServerThatStallsMidwayEndsTheDownloadAfterTheTimeout)
{
    tasktest::UpdateServerConfig config("", 0, 1);
    const std::string body = Binary(4000);
    std::string head = tasktest::OneShotHttpServer::Answer(body);
    // Cutting the last 3000 bytes of the answer leaves the headers and the first 1000 body bytes.
    head.resize(head.size() - 3000);
    // The rest comes four seconds later, long after the timeout.
    tasktest::OneShotHttpServer stalling({head, body.substr(1000)}, false, 4000);
    const auto shown = Offer("99.0.0", Url(stalling.port()), 4000);
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ("The update server sent nothing for 1 seconds; the download stopped after 1000 of 4000 bytes.",
              shown[1].message);
    EXPECT_TRUE(FolderFiles().empty());
}

TEST_F(UpdateOfferTest, ASenderTooSlowForTheMinimumRateIsGivenUp)
{
    tasktest::UpdateServerConfig config("", 0, 1);
    const std::string answer = tasktest::OneShotHttpServer::Answer(Binary(4000));
    // Ten bytes a second and never a pause as long as the timeout, in the
    // body or already in the headers.
    std::vector<std::string> bodyDrip{answer.substr(0, 100)}, headDrip;
    // The first 100 bytes hold the headers; 59 single "x" bytes follow at 100 ms each, 10 bytes a
    // second.
    bodyDrip.resize(60, "x");
    // The first 60 answer bytes, one per piece; with 100 ms each, the headers are not complete
    // when the 1-second limit ends.
    for (size_t i = 0; i < 60; i++)
        headDrip.push_back(answer.substr(i, 1));
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {bodyDrip, "The update server sent fewer than 1024 bytes a second for 1 seconds; the download stopped after "},
        {headDrip, "The update server 127.0.0.1 did not answer in 1 seconds."}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.second);
        tasktest::OneShotHttpServer slow(c.first, false, 100);
        const auto shown = Offer("99.0.0", Url(slow.port()), 4000);
        ASSERT_EQ(2u, shown.size());
        EXPECT_EQ(0u, shown[1].message.rfind(c.second, 0)) << shown[1].message;
        EXPECT_TRUE(FolderFiles().empty());
    }
}

TEST_F(UpdateOfferTest, TheDownloadRunsBesideTheProgramAndCancelOrEscapeEndItLeavingNothing)
{
    // A 60-second timeout, so only the user's cancel ends the endless download.
    tasktest::UpdateServerConfig config("", 0, 60);
    const std::vector<std::string> ways{"Cancel button", "Escape key", "close box"};
    for (const std::string &way : ways) {
        SCOPED_TRACE(way);
        SetupDownloadDialog *download = StartEndlessDownload();
        ASSERT_TRUE(download);
        ASSERT_TRUE(PartialFileExists());
        EXPECT_TRUE(download->IsShown());
        EXPECT_EQ("Update", download->GetTitle());
        EXPECT_TRUE(frame->IsEnabled()) << "the main window stays usable";
        // The program answers commands meanwhile.
        Click(CorvaneFrame::ID_RIBBON_ABOUT);
        // Two dialogs: the Update question and About; About opened while the download ran.
        ASSERT_EQ(2u, dialogs->shown.size());
        EXPECT_EQ(download, frame->GetSetupDownload());

        wxUIActionSimulator input;
        if (way == "Cancel button") {
            // Screen centre of the Cancel button, where the simulated click lands.
            const wxPoint centre = download->CancelButton->GetScreenRect().GetPosition() +
                                   download->CancelButton->GetSize() / 2;
            input.MouseMove(centre);
            // A short pump lets the pointer move register before the click.
            PumpWithIdleFor(50);
            input.MouseClick();
        } else if (way == "Escape key") {
            // Escape reaches only the focused window, so the dialog is raised and focus waited for
            // up to 2 seconds.
            download->Raise();
            download->CancelButton->SetFocus();
            PumpWithIdleUntil([download] { return wxWindow::FindFocus() == download->CancelButton; }, 2000);
            input.Char(WXK_ESCAPE);
        } else {
            download->Close();
        }
        EXPECT_TRUE(PumpWithIdleUntil([this] { return !frame->GetSetupDownload(); }, 10000));
        EXPECT_TRUE(FolderFiles().empty());
        // The Update question and About remain the only dialogs.
        EXPECT_EQ(2u, dialogs->shown.size()) << "a cancelled download asks and says nothing more";
        // Focus returns to the frame and the sender is reset, so the next way starts like the
        // first.
        frame->SetFocus();
        dripServer.reset();
    }
}

TEST_F(UpdateOfferTest, ClosingTheProgramDuringADownloadAsksThenStopsItAndRemovesThePartialFile)
{
    tasktest::UpdateServerConfig config("", 0, 60);
    SetupDownloadDialog *download = StartEndlessDownload();
    ASSERT_TRUE(download);
    closeAnswer = wxID_NO;
    // No vetoes the close: Close returns false and the frame stays.
    EXPECT_FALSE(frame->Close());
    ASSERT_EQ(2u, dialogs->shown.size());
    EXPECT_EQ("Warning", dialogs->shown[1].title);
    EXPECT_EQ("The setup file of the new version is still being downloaded. Stop the download and close?",
              dialogs->shown[1].message);
    EXPECT_EQ(download, frame->GetSetupDownload()) << "No keeps the download going";
    const int64_t before = download->GetReceived();
    // Bytes keep arriving after the refusal, up to 10 seconds.
    EXPECT_TRUE(PumpWithIdleUntil([&] { return download->GetReceived() > before; }, 10000));

    closeAnswer = wxID_YES;
    bool destroyed = false;
    // The frame's own destroy event marks its end; Skip keeps default handling.
    frame->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent &event) {
        if (event.GetEventObject() == frame)
            destroyed = true;
        event.Skip();
    });
    EXPECT_TRUE(frame->Close());
    // Checked right after Close returns: the partial file is already gone.
    EXPECT_FALSE(PartialFileExists()) << "stopped before the close goes on";
    EXPECT_TRUE(PumpWithIdleUntil([&] { return destroyed; }));
    // Cleared so TearDown skips the destroyed frame.
    frame = nullptr;
    EXPECT_TRUE(FolderFiles().empty());
    // The Update question and the two Warning questions.
    EXPECT_EQ(3u, dialogs->shown.size());
}

TEST_F(UpdateOfferTest, APartialFileLeftByAKilledRunIsRemovedAndNeverTakenForTheSetup)
{
    fs::create_directories(folder);
    // The leftover partial file sits at the name a download of this version uses.
    const fs::path part = folder / "corvane_99.0.0_setup.part";
    const fs::path outside = dir.path() / "outside";
    // A file outside the folder, which a link at the partial name would point to.
    std::ofstream(outside) << "not the program's";
    const std::string body = Binary(3000);
    struct Case {
        const char *name;
        bool link, serverAnswers;
    };
    for (const Case &c : {Case{"file, no connection", false, false}, Case{"file, whole download", false, true},
                          Case{"link elsewhere, whole download", true, true}}) {
        SCOPED_TRACE(c.name);
        // A fresh folder each case, so one case's leftovers cannot pass the next.
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (c.link)
            fs::create_symlink(outside, part);
        else
            std::ofstream(part) << "stale";
        std::unique_ptr<tasktest::OneShotHttpServer> server;
        if (c.serverAnswers)
            server = std::make_unique<tasktest::OneShotHttpServer>(
                std::vector<std::string>{tasktest::OneShotHttpServer::Answer(body)});
        const auto shown = Offer("99.0.0", Url(server ? server->port() : tasktest::ClosedPort()), 3000);
        ASSERT_EQ(2u, shown.size());
        const fs::path setup = folder / "corvane_99.0.0_setup";
        if (c.serverAnswers) {
            EXPECT_EQ("Download finished,will you setup it now?", shown[1].message);
            ASSERT_EQ(std::vector<fs::path>{setup}, FolderFiles());
            // The final setup is a regular file, not the old link.
            EXPECT_FALSE(fs::is_symlink(setup));
            EXPECT_EQ(body, read_bytes(setup.string()));
        } else {
            EXPECT_EQ("Cannot connect to the update server 127.0.0.1.", shown[1].message);
            EXPECT_TRUE(FolderFiles().empty());
        }
        // The link's target is never written through.
        EXPECT_EQ("not the program's", read_bytes(outside.string()));
    }
}

// Whatever is wrong with the answer, nothing is saved and the message says
// what happened, at once rather than after the time-out.
TEST(SetupDownloadAnswer, AnAnswerThatIsNotSoundHttpWithStatus200IsNotSavedAndSaysWhatHappened)
{
    TempDir dir;
    // The body is 10 bytes, matching Content-Length 10 and the size passed to Fetch.
    const std::string body = "#!/bin/sh\n", length = "Content-Length: 10\r\n";
    const std::string server = "The update server 127.0.0.1 ";
    const struct {
        std::vector<std::string> pieces;
        std::string message;
    } cases[] = {
        {{"HTTP/1.1 2000 Bogus\r\n" + length + "\r\n" + body},
         server + "did not answer with an HTTP status line: \"HTTP/1.1 2000 Bogus\"."},
        {{"HTTP/1.1 200x\r\n" + length + "\r\n" + body},
         server + "did not answer with an HTTP status line: \"HTTP/1.1 200x\"."},
        {{"HTTP/ 200\r\n" + length + "\r\n" + body}, server + "did not answer with an HTTP status line: \"HTTP/ 200\"."},
        {{"HTTP/1.1 204 No Content\r\n\r\n"},
         "The update server answered with status 204 instead of sending the setup file."},
        {{"HTTP/1.1 200 OK\r\nContent-Length : 10\r\n\r\n" + body},
         server + "sent a malformed header line: \"Content-Length : 10\"."},
        {{"HTTP/1.1 200 OK\r\n" + length + "Content-Length: 12\r\n\r\n" + body},
         server + "named two different lengths for the setup file."},
        {{}, server + "closed the connection without answering."},
        {{"HTTP/1.1 200 OK\r\nContent-"}, server + "closed the connection in the middle of its answer."},
        {{"HTTP/1.1 200 OK\r\nX-Pad: " + std::string(70000, 'p') + "\r\n\r\n" + body},
         server + "sent more than 64 KB of headers; its answer is not taken."},
        {{"HTTP/1.1 200 OK\nContent-Length: 10\n\n" + body},
         server + "sent a line that does not end in CR LF; its answer is not HTTP."},
        {{"HTTP/1.1 200 OK\r\n" + length + "\n" + body},
         server + "sent a line that does not end in CR LF; its answer is not HTTP."},
        {{"HTTP/1.1 200 OK\r" + length + "\r\n" + body},
         server + "sent a line that does not end in CR LF; its answer is not HTTP."},
    };
    const std::string setup = dir.file("setup");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        // Pieces 20 ms apart.
        tasktest::OneShotHttpServer http(c.pieces, false, 20);
        SetupDownload download(30);
        // Fetch is called directly, with no frame or dialog.
        EXPECT_FALSE(download.Fetch("http://127.0.0.1:" + std::to_string(http.port()) + "/setup", 10, setup));
        EXPECT_EQ(download.GetError(), c.message);
        // No file, not even a partial one, is left in the folder.
        EXPECT_TRUE(fs::is_empty(dir.path())) << "nothing is saved";
    }
    // The blank line may come split between two pieces.
    tasktest::OneShotHttpServer sound({"HTTP/1.1 200 OK\r\n" + length + "\r", "\n" + body}, false, 20);
    SetupDownload download(30);
    EXPECT_TRUE(download.Fetch("http://127.0.0.1:" + std::to_string(sound.port()) + "/setup", 10, setup))
        << download.GetError();
    EXPECT_EQ(read_bytes(setup), body);
}

TEST(SetupAddress, HostPortAndPathComeFromTheAddress)
{
    // One Address reused across calls; every field is set by each successful parse.
    SetupDownload::Address a;
    ASSERT_TRUE(SetupDownload::ParseAddress("http://updates.example:8080/cv/setup", &a));
    EXPECT_EQ("updates.example", a.host);
    EXPECT_EQ(8080, a.port);
    EXPECT_EQ("/cv/setup", a.path);
    // Scheme letters in any case; without port or path, port stays 0 and path is "/".
    ASSERT_TRUE(SetupDownload::ParseAddress("HTTP://updates.example", &a));
    EXPECT_EQ(0, a.port);
    EXPECT_EQ("/", a.path);
    // No scheme but "//" still parses, and the query stays part of the path.
    ASSERT_TRUE(SetupDownload::ParseAddress("//10.0.0.1/a?b=1", &a));
    EXPECT_EQ("10.0.0.1", a.host);
    EXPECT_EQ("/a?b=1", a.path);
    // Rejected: no scheme, a secure or foreign scheme, empty host, port 0, 65536, letters or
    // empty, user info, a space, and CR LF in the path.
    for (const char *bad : {"", "updates.example/setup", "https://updates.example/setup", "ftp://x/y", "http:///x",
                            "http://x:0/y", "http://x:65536/y", "http://x:80a/y", "http://x:/y",
                            "http://user@x/y", "http://x/a b", "http://x/a\r\nHost: y"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(SetupDownload::ParseAddress(bad, &a));
    }
}

TEST(SetupAddress, OnlyDigitsAndDotsMakeAVersionForAFileName)
{
    // Digit runs joined by single dots.
    for (const char *good : {"1", "1.2.3", "10.20.300", "2026.12.9.1"})
        EXPECT_TRUE(SetupDownload::IsPlainVersion(good)) << good;
    // Rejected: empty, lone or doubled dots, dots at either end, suffixes, slashes, a newline,
    // full-width digits and a 33-digit run.
    for (const char *bad : {"", ".", "1.", ".1", "1..2", "1.2.3-beta", "../1", "1/2", "1.2\n", "１.２",
                            "111111111111111111111111111111111"})
        EXPECT_FALSE(SetupDownload::IsPlainVersion(bad)) << bad;
    EXPECT_FALSE(SetupDownload::IsPlainVersion(nullptr));
    // The setup file name is corvane_, the version and _setup, inside the given folder.
    EXPECT_EQ("/data/Corvane/corvane_1.2.3_setup", SetupDownload::SetupFilePath("/data/Corvane", "1.2.3"));
}
