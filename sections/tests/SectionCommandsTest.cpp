// The section commands from the ribbon to the workspace, the tree and the
// files on disk, on a project holding a curved lasgen corridor and its road.
// The section dialogs are filled and pressed by the modal hook, file
// dialogs answered by a scripted chooser.  Needs a display (Xvfb).
#include "AddChainDialog.h"
#include "AddVSectionDialog.h"
#include "AppResources.h"
#include "ExportDialog.h"
#include "FrameTestSupport.h"
#include "GenChainsDialog.h"
#include "HSectionDialog.h"
#include "RoadSectionDialog.h"
#include "SectionTestSupport.h"
#include "VSectionDialog.h"
#include "lasgen.h"
#include "las_samples.h"
#include "temp_dir.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/treebook.h>
#include <wx/treelist.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

using namespace frametest;
using namespace sectiontest;

namespace {

// Returns the list's item at index as T*, or null when the list is null or array_get_at does not
// return CC_OK (an index past the end, say). Callers can then assert on a null result instead of
// reading an unset pointer.
template <typename T>
T *ItemAt(Array *list, size_t index)
{
    void *out = nullptr;
    return list && array_get_at(list, index, &out) == CC_OK ? static_cast<T *>(out) : nullptr;
}

// A null list counts as empty, so workspace lists that were never created read as zero in the size
// assertions.
size_t SizeOf(Array *list)
{
    return list ? array_size(list) : 0;
}

// Keeps the list's own order, because the tests compare these vectors with the tree group and with
// a reopened project element by element. Every item is read as a section_t, so this suits only the
// section lists.
std::vector<std::string> Names(Array *list)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < SizeOf(list); ++i)
        names.push_back(ItemAt<section_t>(list, i)->name);
    return names;
}

// Drives the real frame. File dialogs are answered in order from chooser->answers, the program's
// dialogs by handlers queued with driver.Then before the click that opens them, and worker
// progress texts are collected in progress.
class SectionCommandsTest : public FrameTest
{
protected:
    // When the base set-up built no frame, the rest is skipped so no call goes through a null
    // frame.
    void SetUp() override
    {
        FrameTest::SetUp();
        if (!frame)
            return;
        // The frame takes ownership of the chooser; the raw pointer is kept so tests can still
        // push answers and read chooser->asked after the move.
        auto owned = std::make_unique<ScriptedChooser>();
        chooser = owned.get();
        frame->SetFileChooser(std::move(owned));
        AppAddPluginLibraryPath();
        // Records only events with a non-zero code or a non-empty message, so empty ticks do not
        // hide the last status text the tests read from progress.back(). Skip lets the frame's own
        // handler still receive the event.
        frame->Bind(EVT_TASK_PROGRESS, [this](TaskThreadEvent &event) {
            if (event.GetCode() != 0 || !event.GetMessage().empty())
                progress.push_back(event.GetMessage());
            event.Skip();
        });
    }


    // An ASSERT inside a void helper returns only from the helper, so a task that is still running
    // after the 120000 limit is recorded as a failure but the calling test carries on.
    void WaitForTask()
    {
        ASSERT_TRUE(PumpWithIdleUntil([this] { return !frame->IsTaskRunning(); }, 120000));
    }

    // The answer is queued before the click because the command asks for its file while the click
    // is being handled; the wait then covers any task that the command starts on the worker.
    void Run(long id, const std::string &path)
    {
        chooser->answers.push_back(wxString::FromUTF8(path));
        Click(id);
        WaitForTask();
    }

    // A project with a 200 m curved corridor and its centre line.
    void MakeProject()
    {
        // The cloud and the centre line are both written from this one spec, so the road follows
        // the corridor that the points cover.
        lasgen::CorridorSpec spec;
        spec.points = 40000;
        spec.alignment = lasgen::Alignment::curved;
        spec.threads = 1;
        std::string error;
        const std::string las = dir.file("corridor.las");
        ASSERT_TRUE(lasgen::write_corridor(spec, las, &error)) << error;
        const std::string pm = dir.file("centre.pm");
        ASSERT_TRUE(lasgen::write_centre_line(spec, pm, &error)) << error;
        // The order is needed: New must create the project before a cloud or road can be imported
        // into it, and each Run waits for its task before the next click.
        Run(CorvaneFrame::ID_RIBBON_NEW, dir.file("survey.qpj"));
        Run(CorvaneFrame::ID_RIBBON_IMPORT_CLOUD, las);
        Run(CorvaneFrame::ID_RIBBON_IMPORT_ROAD, pm);
        ASSERT_EQ(1u, SizeOf(g_workspace->clouds));
        ASSERT_EQ(1u, SizeOf(g_workspace->roads));
    }

    // The texts of the tree items below a group.
    std::vector<std::string> TreeGroup(const wxString &group)
    {
        // Visits every item in tree order and, for each item whose text equals group, appends the
        // texts of its direct children only. Two items with the same text would have their
        // children joined into one list.
        wxTreeListCtrl *tree = frame->GetWorkspaceTree();
        std::vector<std::string> texts;
        for (wxTreeListItem item = tree->GetFirstItem(); item.IsOk(); item = tree->GetNextItem(item))
            if (tree->GetItemText(item) == group)
                for (wxTreeListItem child = tree->GetFirstChild(item); child.IsOk();
                     child = tree->GetNextSibling(child))
                    texts.push_back(tree->GetItemText(child).utf8_string());
        return texts;
    }

    // Generate and Add inside the road section dialog, as its buttons do.
    void Generate(RoadSectionDialog &dialog, const char *start, const char *end, const char *spacing)
    {
        // The GenChainsDialog handler must be queued before ID_BUTTON5 is pressed, because the
        // press opens that dialog modally and the driver answers it from its queue. The values are
        // set as text, the way a user would type them.
        driver.Then<GenChainsDialog>([=](GenChainsDialog &gen) {
            gen.GetStartField()->SetValue(start);
            gen.GetEndField()->SetValue(end);
            gen.GetSpacingField()->SetValue(spacing);
            return wxID_OK;
        });
        Press(dialog.FindWindow(RoadSectionDialog::ID_BUTTON5));
    }

    void Add(RoadSectionDialog &dialog, const char *first, const char *second)
    {
        // Same pattern as Generate: queue the AddChainDialog answer first, then press ID_BUTTON3,
        // which opens it.
        driver.Then<AddChainDialog>([=](AddChainDialog &add) {
            add.GetFirstField()->SetValue(first);
            add.GetSecondField()->SetValue(second);
            return wxID_OK;
        });
        Press(dialog.FindWindow(RoadSectionDialog::ID_BUTTON3));
    }

    // OK as the button does it: refused input keeps the dialog open, and
    // the test then cancels it.
    static int PressOk(wxDialog &, bool accepted)
    {
        // Turns AcceptInput's verdict into the code the handler returns: wxID_OK when the input
        // was accepted, otherwise wxID_CANCEL, so refused input reaches the command as a cancelled
        // dialog.
        return accepted ? wxID_OK : wxID_CANCEL;
    }

    // Temporary folder that holds the project, the generated files and the exports of each test.
    TempDir dir;
    ScriptedChooser *chooser = nullptr;
    DialogDriver driver;
    // Messages of EVT_TASK_PROGRESS events, kept by the handler bound in SetUp.
    std::vector<wxString> progress;
};

} // namespace

TEST_F(SectionCommandsTest, LatitudeSectionsFromGeneratedAndTypedChainsReachTreeSceneAndProject)
{
    MakeProject();
    // Queued before the click opens the dialog. Row 1 of the chain list is selected so that
    // ID_BUTTON4 acts on it, and the width of 30 gives the typed section's width_range[0] of -30 /
    // 2 = -15, checked below.
    driver.Then<RoadSectionDialog>([&](RoadSectionDialog &dialog) {
        EXPECT_EQ("Latitude section", dialog.GetTitle());
        EXPECT_EQ("centre.pm", dialog.GetRoadChoice()->GetStringSelection());
        Generate(dialog, "0", "200", "20");
        Add(dialog, "195", "0");
        dialog.GetChainList()->Select(1);
        Press(dialog.FindWindow(RoadSectionDialog::ID_BUTTON4));
        dialog.GetSectionWidthField()->SetValue("30");
        return PressOk(dialog, dialog.AcceptInput());
    });
    Click(CorvaneFrame::ID_RIBBON_LATITUDE_SECTIONS);
    // Checked straight after Click, with no pumping in between, so the sections must still be in
    // progress on the worker at this point.
    ASSERT_TRUE(frame->IsTaskRunning()) << "the sections are computed on the worker";
    WaitForTask();
    // The failure text reads messages[0] only when the expectation fails, which is exactly when
    // the list is not empty.
    EXPECT_TRUE(driver.messages.empty()) << driver.messages[0].text;

    // Rows 0, 40, ..., 180 and 195: ten sections, 20 m deleted.
    const std::vector<std::string> names = Names(g_workspace->latitude_sections);
    ASSERT_EQ(10u, names.size());
    EXPECT_EQ(names, TreeGroup("Latitude section"));
    wxTreeListCtrl *tree = frame->GetWorkspaceTree();
    // Every item in the tree, groups and sections alike, must be ticked after the command.
    for (wxTreeListItem item = tree->GetFirstItem(); item.IsOk(); item = tree->GetNextItem(item))
        EXPECT_EQ(wxCHK_CHECKED, tree->GetCheckedState(item)) << tree->GetItemText(item).utf8_string();
    // Index 9 is the last of the ten names, the 195 row, which comes after the generated rows in
    // the list.
    section_t *typed = ItemAt<section_t>(g_workspace->latitude_sections, 9);
    EXPECT_DOUBLE_EQ(-15.0, typed->width_range[0]);
    EXPECT_DOUBLE_EQ(0.5, typed->normal_range[1]);
    // The typed row lies on the corridor: opening the section finds its points.
    ASSERT_TRUE(wks_cal_section(g_workspace, typed, nullptr));
    EXPECT_GT(SizeOf(typed->points), 100u);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ("Generating sections...", progress.back());

    // The sections are in the project file.
    auto *reopened = static_cast<wks_t *>(malloc(sizeof(wks_t)));
    wks_init(reopened);
    EXPECT_TRUE(wks_open_project(reopened, dir.file("survey.qpj").c_str()));
    EXPECT_EQ(names, Names(reopened->latitude_sections));
    wks_destroy(reopened);
}

TEST_F(SectionCommandsTest, LongitudeSectionsOverTwoRanges)
{
    MakeProject();
    driver.Then<RoadSectionDialog>([&](RoadSectionDialog &dialog) {
        EXPECT_EQ("Longitude section", dialog.GetTitle());
        // Each Add row gives one longitude section spanning its two chainages; the second row
        // shows up as width_range 100 to 180.
        Add(dialog, "0", "80");
        Add(dialog, "100", "180");
        // A buffer width of 2 gives normal_range[0] = -2 / 2 = -1, checked below.
        dialog.GetBufferWidthField()->SetValue("2");
        return PressOk(dialog, dialog.AcceptInput());
    });
    Click(CorvaneFrame::ID_RIBBON_LONGITUDE_SECTIONS);
    WaitForTask();
    ASSERT_EQ(2u, SizeOf(g_workspace->longitude_sections));
    EXPECT_EQ(Names(g_workspace->longitude_sections), TreeGroup("Longitude section"));
    section_t *second = ItemAt<section_t>(g_workspace->longitude_sections, 1);
    EXPECT_DOUBLE_EQ(100.0, second->width_range[0]);
    EXPECT_DOUBLE_EQ(180.0, second->width_range[1]);
    EXPECT_DOUBLE_EQ(-1.0, second->normal_range[0]);
    ASSERT_TRUE(wks_cal_section(g_workspace, second, nullptr));
    EXPECT_GT(SizeOf(second->points), 100u);
}

// A batch at chainages the road already has sections at asks once, with
// Replace and Skip: Skip leaves those rows out, Replace takes the old
// sections (and their measurements) out for the new ones; no name is ever
// there twice.
TEST_F(SectionCommandsTest, ABatchAtChainagesWithSectionsAsksOnceThenReplacesOrSkips)
{
    MakeProject();
    // Queues a RoadSectionDialog handler that fills the dialog with fill and presses OK, then
    // clicks command and waits for the worker. fill is copied into the handler so the handler
    // keeps its own std::function.
    const auto batch = [&](long command, std::function<void(RoadSectionDialog &)> fill) {
        driver.Then<RoadSectionDialog>([fill](RoadSectionDialog &dialog) {
            fill(dialog);
            return PressOk(dialog, dialog.AcceptInput());
        });
        Click(command);
        WaitForTask();
    };
    // Generating from 20 to 80 at a step of 20 gives sections at 20, 40 and 60 only, as the first
    // expected list below starts with them; the second batch, from 0 to 100, adds just 0 and 80
    // for the same reason.
    batch(CorvaneFrame::ID_RIBBON_LATITUDE_SECTIONS, [&](RoadSectionDialog &d) { Generate(d, "20", "80", "20"); });
    batch(CorvaneFrame::ID_RIBBON_LONGITUDE_SECTIONS, [&](RoadSectionDialog &d) { Add(d, "10", "70"); });
    // The 40 m section gets a measurement that is saved to disk, so that Replace in the second
    // batch has a measurement to remove.
    section_t *measured = ItemAt<section_t>(g_workspace->latitude_sections, 1);
    ASSERT_STREQ("LK0+040.00", measured->name);
    velmo_point_t point{};
    point.u = 1.0f;
    ASSERT_NE(nullptr, section_add_meas(measured, &point));
    ASSERT_TRUE(wks_save_section_data(g_workspace, measured));
    const std::string chains = dir.file("chains.txt");
    // Two chainage rows for the import button: 40 clashes with the measured section and 100 is
    // new.
    std::ofstream(chains) << "40,0\n100,0\n";

    // answer is what the Replace/Skip question returns: wxID_YES picks Replace and wxID_NO picks
    // Skip, as the button labels checked in the loop show. Replaced rows go to the end of the
    // list, which is why LK0+040.00 moves after LK0+080.00 in the second row; 20.0004 counts as
    // the chainage of the existing 20 m section.
    const struct {
        const char *what;
        long command;
        std::function<void(RoadSectionDialog &)> fill;
        int answer;
        const char *question;
        std::vector<std::string> names; // of the list afterwards, in order
        const char *notice;             // shown after the question, if anything
    } batches[] = {
        {"generated over three of them, skipped", CorvaneFrame::ID_RIBBON_LATITUDE_SECTIONS,
         [&](RoadSectionDialog &d) { Generate(d, "0", "100", "20"); }, wxID_NO,
         "3 chainages already have sections on this road: Replace (their measurements are removed) / Skip",
         {"LK0+020.00", "LK0+040.00", "LK0+060.00", "LK0+000.00", "LK0+080.00"}, nullptr},
        {"imported over one, replaced", CorvaneFrame::ID_RIBBON_LATITUDE_SECTIONS,
         [&](RoadSectionDialog &d) {
             chooser->answers.push_back(chains);
             Press(d.FindWindow(RoadSectionDialog::ID_BUTTON1));
         },
         wxID_YES, "1 chainage already has a section on this road: Replace (its measurements are removed) / Skip",
         {"LK0+020.00", "LK0+060.00", "LK0+000.00", "LK0+080.00", "LK0+040.00", "LK0+100.00"}, nullptr},
        {"added on one, skipped", CorvaneFrame::ID_RIBBON_LATITUDE_SECTIONS,
         [&](RoadSectionDialog &d) { Add(d, "20.0004", "0"); }, wxID_NO,
         "1 chainage already has a section on this road: Replace (its measurements are removed) / Skip",
         {"LK0+020.00", "LK0+060.00", "LK0+000.00", "LK0+080.00", "LK0+040.00", "LK0+100.00"},
         "Nothing was generated: every chainage of the list already has a section on this road."},
        {"a longitude range again, replaced", CorvaneFrame::ID_RIBBON_LONGITUDE_SECTIONS,
         [&](RoadSectionDialog &d) {
             Add(d, "10", "70");
             Add(d, "80", "150");
         },
         wxID_YES, "1 chainage already has a section on this road: Replace (its measurements are removed) / Skip",
         {"VK0+010.00-K0+070.00", "VK0+080.00-K0+150.00"}, nullptr},
    };
    for (const auto &b : batches) {
        SCOPED_TRACE(b.what);
        driver.messages.clear();
        // Set before the batch runs, because the question is asked during the click.
        driver.questionAnswer = b.answer;
        batch(b.command, b.fill);
        ASSERT_FALSE(driver.messages.empty());
        EXPECT_EQ(b.question, driver.messages[0].text);
        EXPECT_EQ("Replace", driver.messages[0].yes);
        EXPECT_EQ("Skip", driver.messages[0].no);
        // Skip is the default button, so pressing Enter keeps the existing sections and their
        // measurements.
        EXPECT_TRUE(driver.messages[0].style & wxNO_DEFAULT);
        // Only the question, or the question and then the notice; any other box makes the count
        // fail, and its text is printed.
        ASSERT_EQ(b.notice ? 2u : 1u, driver.messages.size()) << driver.messages.back().text;
        if (b.notice) {
            EXPECT_EQ(b.notice, driver.messages[1].text);
        }
        Array *list = b.command == CorvaneFrame::ID_RIBBON_LATITUDE_SECTIONS ? g_workspace->latitude_sections
                                                                              : g_workspace->longitude_sections;
        EXPECT_EQ(b.names, Names(list));
        EXPECT_EQ(b.names, TreeGroup(b.command == CorvaneFrame::ID_RIBBON_LATITUDE_SECTIONS ? "Latitude section"
                                                                                             : "Longitude section"));
    }
    // The replaced section went with its measurement; the new one has none.
    section_t *fresh = ItemAt<section_t>(g_workspace->latitude_sections, 4);
    EXPECT_NE(measured, fresh);
    EXPECT_EQ(0u, SizeOf(fresh->measurements));
    auto *reopened = static_cast<wks_t *>(malloc(sizeof(wks_t)));
    wks_init(reopened);
    ASSERT_TRUE(wks_open_project(reopened, dir.file("survey.qpj").c_str()));
    // The last longitude batch and the last latitude batch must both be what the saved project
    // holds.
    EXPECT_EQ(batches[3].names, Names(reopened->longitude_sections));
    EXPECT_EQ(batches[2].names, Names(reopened->latitude_sections));
    wks_destroy(reopened);
}

// After the road was edited its sections stay where they were, and the
// advice is to generate them again: with Replace that leaves only the
// fresh sections, on the road as it is now, and the export writes those.
TEST_F(SectionCommandsTest, AfterARoadEditGeneratingAgainWithReplaceLeavesOnlyTheFreshSections)
{
    MakeProject();
    const auto generate = [&] {
        driver.Then<RoadSectionDialog>([&](RoadSectionDialog &dialog) {
            Generate(dialog, "20", "80", "20");
            return PressOk(dialog, dialog.AcceptInput());
        });
        Click(CorvaneFrame::ID_RIBBON_LATITUDE_SECTIONS);
        WaitForTask();
    };
    generate();
    // Moves every horizontal element's start_y by 2.0 and applies the change; wks_export_project
    // then saves the edited road into the project, so the earlier sections no longer lie on it.
    wks_road_t *road = ItemAt<wks_road_t>(g_workspace->roads, 0);
    for (int i = 0; i < road_number_horizon(&road->road); ++i)
        road_horizon(&road->road, i)->start_y += 2.0;
    road_apply_horizon(&road->road);
    ASSERT_TRUE(wks_export_project(g_workspace));

    driver.messages.clear();
    generate();
    // The names alone cannot tell Replace from Skip, since both keep the same three; the offset
    // check below shows the sections were made on the edited road.
    ASSERT_EQ(1u, driver.messages.size());
    EXPECT_EQ("3 chainages already have sections on this road: Replace (their measurements are removed) / Skip",
              driver.messages[0].text);
    const std::vector<std::string> names = {"LK0+020.00", "LK0+040.00", "LK0+060.00"};
    ASSERT_EQ(names, Names(g_workspace->latitude_sections));
    for (size_t i = 0; i < names.size(); ++i) {
        const section_t *section = ItemAt<section_t>(g_workspace->latitude_sections, i);
        // offset starts at 1 so a call that never sets it cannot pass the check against 0.
        double chainage = 0, x = 0, y = 0, azimuth = 0, offset = 1;
        ASSERT_GE(road_xy2l(&road->road, section->center[1], section->center[0], &chainage, &x, &y, &azimuth, &offset),
                  0);
        EXPECT_NEAR(0.0, offset, 1e-3) << names[i] << " lies on the road as it is now";
    }

    // Page 0, box 2 is the box the empty-export test ties to "Section points"; without it these
    // unmeasured sections write nothing.
    driver.Then<ExportDialog>([](ExportDialog &dialog) {
        dialog.GetCheckBox(0, 2)->SetValue(true);
        return wxID_OK;
    });
    chooser->answers.push_back(dir.file("lat.HDM"));
    // The file is read right after Click, with no wait, so this export has finished by the time
    // Click returns.
    Click(CorvaneFrame::ID_RIBBON_EXPORT_SECTIONS);
    std::istringstream hdm(read_bytes(dir.file("lat.HDM")));
    std::vector<std::string> stations;
    // The file's lines end in "\r\n" and getline leaves the "\r", so station lines are matched
    // with it and then stripped: "20.000\r" becomes "20.000".
    for (std::string line; std::getline(hdm, line);)
        if (line == "20.000\r" || line == "40.000\r" || line == "60.000\r")
            stations.push_back(line.substr(0, line.size() - 1));
    EXPECT_EQ((std::vector<std::string>{"20.000", "40.000", "60.000"}), stations);

    // Reopened, the sections still know their road.
    Run(CorvaneFrame::ID_RIBBON_OPEN, dir.file("survey.qpj"));
    driver.messages.clear();
    // Skip leaves all three rows out, so a second message follows the question and the list is
    // unchanged; that the question is asked at all shows the reopened sections are still matched
    // to this road's chainages.
    driver.questionAnswer = wxID_NO;
    generate();
    ASSERT_EQ(2u, driver.messages.size());
    EXPECT_EQ("3 chainages already have sections on this road: Replace (their measurements are removed) / Skip",
              driver.messages[0].text);
    EXPECT_EQ(names, Names(g_workspace->latitude_sections));
}

TEST_F(SectionCommandsTest, CustomSectionsFromTypedAndImportedRowsAreNumberedOn)
{
    MakeProject();
    double centre[3];
    wks_get_center(g_workspace, centre);
    const std::string rows = dir.file("custom.txt");
    // Written in binary mode so the "\r\n" endings reach the file unchanged. The rows use a comma
    // and a semicolon as separators, with a "# note" line between them.
    std::ofstream(rows, std::ios::binary) << wxString::Format("%.3f,%.3f,0\r\n# note\r\n%.3f;%.3f;45.5", centre[0],
                                                              centre[1], centre[0] + 5, centre[1])
                                                 .ToStdString();
    // The answer for the import button's file dialog, used when ID_BUTTON2 is pressed.
    chooser->answers.push_back(rows);
    // ID_BUTTON1 opens the AddVSectionDialog, answered by the inner handler with a typed row at
    // azimuth 90; ID_BUTTON2 imports the file's rows after it, so the typed row becomes custom1.
    driver.Then<VSectionDialog>([&](VSectionDialog &dialog) {
        driver.Then<AddVSectionDialog>([&](AddVSectionDialog &add) {
            add.GetCenterXField()->SetValue(wxString::Format("%.3f", centre[0]));
            add.GetCenterYField()->SetValue(wxString::Format("%.3f", centre[1]));
            add.GetAzimuthField()->SetValue("90");
            return wxID_OK;
        });
        Press(dialog.FindWindow(VSectionDialog::ID_BUTTON1));
        Press(dialog.FindWindow(VSectionDialog::ID_BUTTON2));
        return PressOk(dialog, dialog.AcceptInput());
    });
    Click(CorvaneFrame::ID_RIBBON_VERTICAL_SECTION);
    WaitForTask();
    // The skipped "# note" line was reported inside the dialog.
    ASSERT_EQ(1u, driver.messages.size());
    EXPECT_NE(wxNOT_FOUND, driver.messages[0].text.Find("Line 2 "));
    EXPECT_EQ((std::vector<std::string>{"custom1", "custom2", "custom3"}), Names(g_workspace->custom_sections));
    EXPECT_EQ(Names(g_workspace->custom_sections), TreeGroup("Custom section"));

    section_t *east = ItemAt<section_t>(g_workspace->custom_sections, 0);
    EXPECT_NEAR(-1.0, east->normal[0], 1e-9) << "azimuth 90 looks along -X";
    EXPECT_NEAR(0.0, east->normal[1], 1e-9);
    EXPECT_DOUBLE_EQ(-20.0, east->width_range[0]);
    EXPECT_DOUBLE_EQ(0.5, east->normal_range[1]);
    section_t *north = ItemAt<section_t>(g_workspace->custom_sections, 1);
    EXPECT_NEAR(-1.0, north->normal[1], 1e-9) << "azimuth 0 looks along -Y";
    ASSERT_TRUE(wks_cal_section(g_workspace, east, nullptr));
    EXPECT_GT(SizeOf(east->points), 10u);

    // A second batch numbers on; a name freed by a deletion is not reused
    // while a later one still holds it.
    wks_remove_section(g_workspace, ItemAt<section_t>(g_workspace->custom_sections, 0));
    frame->UpdateWorkspaceTree();
    driver.Then<VSectionDialog>([&](VSectionDialog &dialog) {
        // AppendRow puts a row straight into the dialog's list without the add dialog.
        dialog.AppendRow(centre[0], centre[1], 10);
        return PressOk(dialog, dialog.AcceptInput());
    });
    Click(CorvaneFrame::ID_RIBBON_VERTICAL_SECTION);
    WaitForTask();
    EXPECT_EQ((std::vector<std::string>{"custom2", "custom3", "custom4"}), Names(g_workspace->custom_sections));
}

TEST_F(SectionCommandsTest, HorizontalSectionStartsAtTheWorkspaceCentre)
{
    MakeProject();
    double centre[3];
    wks_get_center(g_workspace, centre);
    // Byte 63 falls inside the second "面" after the letters.
    const std::string kept = "平面" + std::string(56, 'a');
    const wxString longName = wxString::FromUTF8(kept + "平面平面");
    driver.Then<HSectionDialog>([&](HSectionDialog &dialog) {
        // The dialog opens with the workspace centre in its fields, each shown to three decimals.
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(wxString::Format("%.3f", centre[axis]), dialog.GetCenterField(axis)->GetValue());
        dialog.GetNameField()->SetValue(longName);
        // The height is lowered by 0.5 so the saved center[2] can be told apart from the default.
        dialog.GetCenterField(2)->SetValue(wxString::Format("%.3f", centre[2] - 0.5));
        // A width of 30 gives width_range[1] = 30 / 2 = 15, checked below.
        dialog.GetSectionWidthField()->SetValue("30");
        return PressOk(dialog, dialog.AcceptInput());
    });
    Click(CorvaneFrame::ID_RIBBON_HORIZONTAL_SECTION);
    WaitForTask();
    ASSERT_EQ(1u, SizeOf(g_workspace->custom_sections));
    section_t *section = ItemAt<section_t>(g_workspace->custom_sections, 0);
    EXPECT_EQ(SECTION_HORIZONTAL, section->type);
    // Cut before the character that does not fit whole: 62 bytes.
    EXPECT_EQ(kept, std::string(section->name));
    EXPECT_NEAR(centre[2] - 0.5, section->center[2], 1e-3);
    EXPECT_NEAR(1.0, section->normal[2], 1e-12);
    EXPECT_NEAR(1.0, section->axis_v[1], 1e-9) << "orientation 0 points north";
    EXPECT_DOUBLE_EQ(15.0, section->width_range[1]);
    EXPECT_EQ(std::vector<std::string>{kept}, TreeGroup("Custom section"));
    // Shown in the view, so ticked in the tree, group and project too.
    wxTreeListCtrl *tree = frame->GetWorkspaceTree();
    for (wxTreeListItem item = tree->GetFirstItem(); item.IsOk(); item = tree->GetNextItem(item))
        EXPECT_EQ(wxCHK_CHECKED, tree->GetCheckedState(item)) << tree->GetItemText(item).utf8_string();
}

TEST_F(SectionCommandsTest, ExportsWriteTheEngineOwnFilesWithThePageOptions)
{
    MakeProject();
    // From 20 to 100 at a step of 40 gives sections at 20 and 60, the two that the assertion below
    // counts.
    driver.Then<RoadSectionDialog>([&](RoadSectionDialog &dialog) {
        Generate(dialog, "20", "100", "40");
        return PressOk(dialog, dialog.AcceptInput());
    });
    Click(CorvaneFrame::ID_RIBBON_LATITUDE_SECTIONS);
    WaitForTask();
    driver.Then<RoadSectionDialog>([&](RoadSectionDialog &dialog) {
        Add(dialog, "10", "90");
        return PressOk(dialog, dialog.AcceptInput());
    });
    Click(CorvaneFrame::ID_RIBBON_LONGITUDE_SECTIONS);
    WaitForTask();
    driver.Then<VSectionDialog>([&](VSectionDialog &dialog) {
        double centre[3];
        wks_get_center(g_workspace, centre);
        dialog.AppendRow(centre[0], centre[1], 30);
        return PressOk(dialog, dialog.AcceptInput());
    });
    Click(CorvaneFrame::ID_RIBBON_VERTICAL_SECTION);
    WaitForTask();
    ASSERT_EQ(2u, SizeOf(g_workspace->latitude_sections));

    // Unmeasured sections export their automatic ground lines only when
    // "Section points" is ticked; without, there is nothing to write.
    driver.messages.clear();
    // Accepted with the dialog's defaults: a file is still asked for, with the HDM prompt and
    // filter checked next, and then the absence of ground lines is reported.
    driver.Then<ExportDialog>([](ExportDialog &) { return wxID_OK; });
    chooser->answers.push_back(dir.file("lat.HDM"));
    Click(CorvaneFrame::ID_RIBBON_EXPORT_SECTIONS);
    EXPECT_EQ("Select HDM file to export.", chooser->asked.back().message);
    EXPECT_EQ("HINTCAD HDM file(*.HDM)|*.HDM", chooser->asked.back().wildcard);
    ASSERT_EQ(1u, driver.messages.size());
    EXPECT_NE(wxNOT_FOUND, driver.messages[0].text.Find("no section has a ground line"));

    // page is 0 for latitude, 1 for longitude and 2 for custom sections. ticks are boxes toggled
    // from their defaults, and options is what the engine is given for the same choices: on page
    // 0, flipping box 2 turns the default {1, 0, 0} into {1, 0, 1}. Flipping box 1 on page 0 also
    // writes the DMX twin.
    const struct {
        int page;
        std::vector<int> ticks; // boxes to flip on that page
        const char *file, *message, *finished;
        int (*engine)(wks_t *, const char *, const int *);
        std::vector<int> options;
        const char *twin; // the DMX written beside, if any
    } exports[] = {
        {0, {2}, "lat.HDM", "Select HDM file to export.", "Export latitude sections finished.",
         wks_export_latitude_sections, {1, 0, 1}, nullptr},
        {0, {1, 2}, "lat-all.HDM", "Select HDM file to export.", "Export latitude sections finished.",
         wks_export_latitude_sections, {1, 1, 1}, "lat-all.DMX"},
        {1, {1}, "lon.DMX", "Select DMX file to export.", "Export longitude sections finished.",
         wks_export_longitude_sections, {1, 1, 0}, nullptr},
        {2, {1}, "custom.HDM", "Select HDM file to export.", "Export custom sections finished.",
         wks_export_custom_sections, {1, 1, 0}, nullptr},
    };
    for (const auto &e : exports) {
        driver.messages.clear();
        driver.Then<ExportDialog>([&](ExportDialog &dialog) {
            // A box flipped on another page must not count.
            dialog.GetCheckBox(e.page == 0 ? 1 : 0, 1)->SetValue(true);
            dialog.GetTreebook()->SetSelection((size_t)e.page);
            for (int box : e.ticks)
                dialog.GetCheckBox(e.page, box)->SetValue(!dialog.GetCheckBox(e.page, box)->GetValue());
            return wxID_OK;
        });
        const std::string path = dir.file(e.file);
        chooser->answers.push_back(path);
        Click(CorvaneFrame::ID_RIBBON_EXPORT_SECTIONS);
        EXPECT_EQ(e.message, chooser->asked.back().message);
        EXPECT_EQ(wxFD_SAVE | wxFD_OVERWRITE_PROMPT, chooser->asked.back().style);
        ASSERT_EQ(1u, driver.messages.size()) << e.file;
        EXPECT_EQ(e.finished, driver.messages[0].text);
        EXPECT_EQ("Message", driver.messages[0].caption);

        // The engine's own export of the same sections with the same options.
        const std::string own = dir.file(std::string("engine-") + e.file);
        // The engine writes the same sections with the same three options to its own file, and the
        // two files must match byte for byte.
        ASSERT_TRUE(e.engine(g_workspace, own.c_str(), e.options.data())) << e.file;
        const std::string written = read_bytes(path);
        EXPECT_GT(written.size(), 50u) << e.file;
        EXPECT_EQ(read_bytes(own), written) << e.file;
        if (e.twin) {
            const std::string ownTwin = dir.file(std::string("engine-") + e.twin);
            EXPECT_FALSE(read_bytes(dir.file(e.twin)).empty());
            EXPECT_EQ(read_bytes(ownTwin), read_bytes(dir.file(e.twin)));
        }
    }
    // The four exports asked for lat, lat-all, lon and custom files in that order, so the
    // second-to-last request is the one for lon.DMX.
    EXPECT_EQ("HINTCAD DMX file(*.DMX)|*.DMX", chooser->asked[chooser->asked.size() - 2].wildcard);

    // A file that cannot be written is reported, not announced as done.
    driver.messages.clear();
    driver.Then<ExportDialog>([](ExportDialog &dialog) {
        dialog.GetCheckBox(0, 2)->SetValue(true);
        return wxID_OK;
    });
    // The folders in this path do not exist, so the file cannot be created.
    chooser->answers.push_back(dir.file("no/such/folder/lat.HDM"));
    Click(CorvaneFrame::ID_RIBBON_EXPORT_SECTIONS);
    ASSERT_EQ(1u, driver.messages.size());
    EXPECT_EQ("Error", driver.messages[0].caption);
    EXPECT_NE(wxNOT_FOUND, driver.messages[0].text.Find("Cannot write"));
}

TEST_F(SectionCommandsTest, CommandsNeedAProjectRefuseWhileBusyAndCancelChangesNothing)
{
    const long commands[] = {CorvaneFrame::ID_RIBBON_LATITUDE_SECTIONS, CorvaneFrame::ID_RIBBON_LONGITUDE_SECTIONS,
                             CorvaneFrame::ID_RIBBON_VERTICAL_SECTION, CorvaneFrame::ID_RIBBON_HORIZONTAL_SECTION,
                             CorvaneFrame::ID_RIBBON_EXPORT_SECTIONS};
    // With no project open, each command shows only a warning box, which driver.titles records.
    for (long id : commands)
        Click(id);
    EXPECT_EQ(std::vector<wxString>(5, "Warning"), driver.titles) << "no dialog without a project, only why";
    driver.titles.clear();
    driver.messages.clear();

    MakeProject();
    // No handler is queued, so each of the five dialogs that opens is cancelled, and nothing may
    // be added, run or reported.
    for (long id : commands)
        Click(id); // every dialog cancelled
    EXPECT_EQ(5u, driver.titles.size());
    EXPECT_FALSE(frame->IsTaskRunning());
    EXPECT_EQ(0u, SizeOf(g_workspace->latitude_sections) + SizeOf(g_workspace->longitude_sections) +
                      SizeOf(g_workspace->custom_sections));
    EXPECT_TRUE(TreeGroup("Latitude section").empty());
    EXPECT_TRUE(driver.messages.empty());

    // While the first batch is computed, every section command is refused.
    driver.Then<VSectionDialog>([&](VSectionDialog &dialog) {
        // One row, enough to start a task on the worker; the five clicks below come while it runs.
        dialog.AppendRow(0, 0, 0);
        return PressOk(dialog, dialog.AcceptInput());
    });
    Click(CorvaneFrame::ID_RIBBON_VERTICAL_SECTION);
    ASSERT_TRUE(frame->IsTaskRunning());
    driver.titles.clear();
    for (long id : commands)
        Click(id);
    ASSERT_EQ(5u, driver.messages.size());
    for (const Message &m : driver.messages) {
        EXPECT_EQ("Task is running...", m.text);
        EXPECT_EQ("Error", m.caption);
    }
    EXPECT_EQ(5u, driver.titles.size()) << "only the five refusals were shown";
    WaitForTask();
    // After the refusals, the task that was already running still completes and adds its one
    // section.
    EXPECT_EQ(1u, SizeOf(g_workspace->custom_sections));
}

TEST_F(SectionCommandsTest, ExportWithoutSectionsOfThatKindSaysSoAndAsksForNoFile)
{
    MakeProject();
    driver.Then<ExportDialog>([](ExportDialog &) { return wxID_OK; });
    Click(CorvaneFrame::ID_RIBBON_EXPORT_SECTIONS);
    ASSERT_EQ(1u, driver.messages.size());
    EXPECT_EQ("The project has no latitude sections to export.", driver.messages[0].text);
    // The three requests are those of New and the two imports in MakeProject, so the export itself
    // asked for no file.
    EXPECT_EQ(3u, chooser->asked.size()) << "only the project's own file dialogs were asked";
}

// With "Section points" ticked, an export that finds no ground line says
// what the sections lacked, not to tick the box that is ticked.
TEST_F(SectionCommandsTest, AnEmptyExportWithSectionPointsTickedSaysWhatTheSectionsLacked)
{
    lasgen::CorridorSpec spec;
    spec.points = 20000;
    spec.alignment = lasgen::Alignment::curved;
    spec.threads = 1;
    std::string error;
    const std::string pm = dir.file("centre.pm");
    ASSERT_TRUE(lasgen::write_centre_line(spec, pm, &error)) << error;
    Run(CorvaneFrame::ID_RIBBON_NEW, dir.file("bare.qpj"));
    Run(CorvaneFrame::ID_RIBBON_IMPORT_ROAD, pm);
    driver.Then<RoadSectionDialog>([&](RoadSectionDialog &dialog) {
        Generate(dialog, "20", "100", "40");
        return PressOk(dialog, dialog.AcceptInput());
    });
    Click(CorvaneFrame::ID_RIBBON_LATITUDE_SECTIONS);
    WaitForTask();
    ASSERT_LT(0u, SizeOf(g_workspace->latitude_sections));
    // The cloud, imported half-way, lies 100 km east of the road.
    spec.start_east += 100000;
    const std::string far = dir.file("far.las");
    ASSERT_TRUE(lasgen::write_corridor(spec, far, &error)) << error;
    const struct {
        bool cloud, ticked;
        const char *says;
    } cases[] = {
        {false, false, "Measure the sections, or tick \"Section points\" to export their automatic ground lines."},
        {false, true, "no section has a measured ground line, and the project holds no point cloud"},
        {true, true, "no section has a measured ground line, and the project's point clouds have no points within"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.says);
        // The cloud is imported once, at the first case that needs it; the cases without a cloud
        // come first in the table.
        if (c.cloud && SizeOf(g_workspace->clouds) == 0)
            Run(CorvaneFrame::ID_RIBBON_IMPORT_CLOUD, far);
        driver.messages.clear();
        driver.Then<ExportDialog>([&](ExportDialog &dialog) {
            dialog.GetCheckBox(0, 2)->SetValue(c.ticked);
            return wxID_OK;
        });
        const std::string path = dir.file("lat.HDM");
        chooser->answers.push_back(path);
        Click(CorvaneFrame::ID_RIBBON_EXPORT_SECTIONS);
        ASSERT_EQ(1u, driver.messages.size());
        const wxString shown = driver.messages[0].text;
        EXPECT_NE(wxNOT_FOUND, shown.Find(c.says)) << shown;
        // When the box is ticked, the message must not tell the user to tick anything.
        EXPECT_TRUE(!c.ticked || shown.Find("tick") == wxNOT_FOUND) << shown;
        EXPECT_FALSE(wxFileExists(path));
    }
    // With no file ticked there is nothing to write whatever the sections
    // hold: said before a file is asked for.
    const size_t asked = chooser->asked.size();
    driver.messages.clear();
    driver.Then<ExportDialog>([](ExportDialog &dialog) {
        // With box 0 of page 0 unticked and no other file box ticked, the export is refused before
        // any file dialog, so chooser->asked does not grow.
        dialog.GetCheckBox(0, 0)->SetValue(false);
        return wxID_OK;
    });
    Click(CorvaneFrame::ID_RIBBON_EXPORT_SECTIONS);
    ASSERT_EQ(1u, driver.messages.size());
    EXPECT_NE(wxNOT_FOUND, driver.messages[0].text.Find("tick \"Latitude section\" or")) << driver.messages[0].text;
    EXPECT_EQ(asked, chooser->asked.size());
}

// A real survey file: a vertical and a horizontal section through the
// middle of the cloud find its points and export like the engine's own.
TEST_F(SectionCommandsTest, CustomAndHorizontalSectionsCutARealCloud)
{
    Run(CorvaneFrame::ID_RIBBON_NEW, dir.file("real.qpj"));
    Run(CorvaneFrame::ID_RIBBON_IMPORT_CLOUD, las_sample("simple1_4.las"));
    ASSERT_EQ(1u, SizeOf(g_workspace->clouds));
    velmo_t *cloud = ItemAt<velmo_t>(g_workspace->clouds, 0);
    // box holds the minimum x, y and z at 0 to 2 and the maximum at 3 to 5, so these are the
    // centre of the bounding box; span is the larger horizontal extent, used as a section width
    // that covers the whole cloud.
    const double middle[3] = {(cloud->box[0] + cloud->box[3]) / 2, (cloud->box[1] + cloud->box[4]) / 2,
                              (cloud->box[2] + cloud->box[5]) / 2};
    const double span = std::max(cloud->box[3] - cloud->box[0], cloud->box[4] - cloud->box[1]);

    driver.Then<VSectionDialog>([&](VSectionDialog &dialog) {
        dialog.AppendRow(middle[0], middle[1], 45);
        dialog.GetSectionWidthField()->SetValue(wxString::Format("%.3f", span));
        return PressOk(dialog, dialog.AcceptInput());
    });
    Click(CorvaneFrame::ID_RIBBON_VERTICAL_SECTION);
    WaitForTask();
    driver.Then<HSectionDialog>([&](HSectionDialog &dialog) {
        dialog.GetSectionWidthField()->SetValue(wxString::Format("%.3f", span));
        // A buffer as thick as the cloud's height range lets the horizontal cut reach points at
        // any elevation.
        dialog.GetBufferWidthField()->SetValue(wxString::Format("%.3f", cloud->box[5] - cloud->box[2]));
        return PressOk(dialog, dialog.AcceptInput());
    });
    Click(CorvaneFrame::ID_RIBBON_HORIZONTAL_SECTION);
    WaitForTask();
    // The vertical row is named custom1 and the horizontal dialog's section gets its own default
    // name, section1.
    ASSERT_EQ((std::vector<std::string>{"custom1", "section1"}), Names(g_workspace->custom_sections));
    for (size_t i = 0; i < 2; ++i) {
        section_t *section = ItemAt<section_t>(g_workspace->custom_sections, i);
        ASSERT_TRUE(wks_cal_section(g_workspace, section, nullptr));
        EXPECT_GT(SizeOf(section->points), 50u) << section->name;
    }

    driver.Then<ExportDialog>([](ExportDialog &dialog) {
        // Page 2 with box 1 ticked matches the options {1, 1, 0} given to the engine below.
        dialog.GetTreebook()->SetSelection(2);
        dialog.GetCheckBox(2, 1)->SetValue(true);
        return wxID_OK;
    });
    chooser->answers.push_back(dir.file("real.HDM"));
    Click(CorvaneFrame::ID_RIBBON_EXPORT_SECTIONS);
    ASSERT_EQ(1u, driver.messages.size());
    EXPECT_EQ("Export custom sections finished.", driver.messages[0].text);
    const int options[3] = {1, 1, 0};
    ASSERT_TRUE(wks_export_custom_sections(g_workspace, dir.file("engine.HDM").c_str(), options));
    EXPECT_EQ(read_bytes(dir.file("engine.HDM")), read_bytes(dir.file("real.HDM")));
}
