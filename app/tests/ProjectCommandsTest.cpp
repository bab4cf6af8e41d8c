// The surveyor's first road through the program: a project made, LAS files
// and a road imported, the tree and the property grid read, objects hidden
// and deleted, the project closed and opened again.  The file dialogs answer
// from a script, message boxes from a modal hook.  Needs a display (Xvfb).
#include "FrameTestSupport.h"

#include "AppResources.h"
#include "FileChooser.h"
#include "StatusView.h"
#include "TreeData.h"
#include "lasgen.h"
#include "small_disk.h"
#include "las_samples.h"
#include "temp_dir.h"

#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/propgrid/propgrid.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/treelist.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <deque>
#include <fstream>
#include <memory>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace frametest;

namespace {

// What a command asked the file dialog, and the answers it gets in turn; an
// empty answer is a cancelled dialog.
struct DialogScript {
    // One record per AskPath call, kept so a test can check which prompt, filter and open-or-save
    // style a command used.
    struct Asked {
        wxString message, wildcard;
        long style;
    };
    // Filled in call order, so asked[0] is the first dialog of the test, asked[1] the second, and
    // so on; a size check counts the dialogs that were opened.
    std::vector<Asked> asked;
    // Used front first, one answer per dialog; answers left over stay queued and go to whichever
    // dialog comes next.
    std::deque<wxString> answers;
};

// Replaces the real file dialog through SetFileChooser and shares its DialogScript with the test,
// so the test queues answers and reads back the requests through the same object.
class ScriptedChooser : public FileChooser
{
public:
    explicit ScriptedChooser(std::shared_ptr<DialogScript> script) : m_script(std::move(script)) {}

    // Records the request before anything else, so a dialog that gets no answer still counts in
    // asked. With the queue empty it returns false, as a cancelled dialog would. Otherwise it pops
    // the front answer into path and returns true only for a non-empty answer: Run(id, "") writes
    // an empty path and reports a cancel.
    bool AskPath(wxWindow *, const wxString &message, const wxString &wildcard, long style, wxString *path) override
    {
        m_script->asked.push_back({message, wildcard, style});
        if (m_script->answers.empty())
            return false;
        *path = m_script->answers.front();
        m_script->answers.pop_front();
        return !path->empty();
    }

private:
    // The same object the test holds as script; the shared pointer keeps it alive as long as
    // either side needs it.
    std::shared_ptr<DialogScript> m_script;
};

// A pop-up menu as it would have been shown: its title and item labels.
struct ShownMenu {
    wxString title;
    // Only entries with a positive id, as SetUp filters them; the title appears in title and never
    // in this list.
    std::vector<wxString> items;
};

// One line per tree item below the hidden root: indentation by depth, the
// text, and "+" for a checked item.
std::vector<std::string> TreeLines(wxTreeListCtrl *tree)
{
    // Filled depth-first in tree order, so the vector's order is the order the items appear on
    // screen.
    std::vector<std::string> lines;
    // A std::function rather than a plain lambda, because the walk calls itself once for every
    // child it visits.
    std::function<void(wxTreeListItem, int)> walk = [&](wxTreeListItem parent, int depth) {
        for (wxTreeListItem item = tree->GetFirstChild(parent); item.IsOk(); item = tree->GetNextSibling(item)) {
            // Only wxCHK_CHECKED earns the "+"; an unchecked or undetermined box shows nothing.
            const bool checked = tree->GetCheckedState(item) == wxCHK_CHECKED;
            const std::string text = tree->GetItemText(item).ToStdString();
            // Two spaces per level. For example, a checked cloud two levels below the project item
            // (depth 2) becomes "    corridor.las +" with four leading spaces.
            lines.push_back(std::string(2 * depth, ' ') + text + (checked ? " +" : ""));
            walk(item, depth + 1);
        }
    };
    // The root is hidden, so the walk starts with its children at depth 0 and the project line has
    // no indentation.
    walk(tree->GetRootItem(), 0);
    return lines;
}

// The item whose text is given, anywhere in the tree.
wxTreeListItem FindItem(wxTreeListCtrl *tree, const wxString &text)
{
    // GetFirstItem and GetNextItem visit every level depth-first; the first item whose text
    // matches wins, so with duplicate names the one highest in the tree is returned.
    for (wxTreeListItem item = tree->GetFirstItem(); item.IsOk(); item = tree->GetNextItem(item))
        if (tree->GetItemText(item) == text)
            return item;
    // An item that is not OK; callers test IsOk, and DataOf turns it into a null pointer.
    return wxTreeListItem();
}

// Label and value of every row of the grid, in order.
std::vector<std::pair<std::string, std::string>> GridRows(wxPropertyGrid *grid)
{
    std::vector<std::pair<std::string, std::string>> rows;
    // wxPG_ITERATE_ALL also visits category rows, so a cloud's grid yields "Point cloud" and
    // "Bounding box" as rows of their own.
    for (wxPropertyGridIterator it = grid->GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it) {
        wxPGProperty *p = *it;
        // Categories get an empty value, so expected rows such as {"Bounding box", ""} can be
        // compared directly.
        rows.emplace_back(p->GetLabel().ToStdString(), p->IsCategory() ? "" : p->GetValueAsString().ToStdString());
    }
    return rows;
}

// Looks a property up by its name, which can differ from the label GridRows reports (for example
// "start_chain").
std::string GridValue(wxPropertyGrid *grid, const wxString &name)
{
    wxPGProperty *p = grid->GetPropertyByName(name);
    return p ? p->GetValueAsString().ToStdString() : "<none>";
}

// Three decimals, the precision the grid uses for coordinates and chainages; 80 becomes "80.000".
std::string Fixed3(double value)
{
    return wxString::Format("%.3f", value).ToStdString();
}

// Returns nullptr for a null list or when array_get_at fails (for example, an index past the end),
// so a bad index fails the caller's check instead of reading garbage.
template <typename T>
T *ItemAt(Array *list, size_t index)
{
    void *out = nullptr;
    return list && array_get_at(list, index, &out) == CC_OK ? static_cast<T *>(out) : nullptr;
}

// A null list counts as empty, so size checks work before the engine has created a list.
size_t SizeOf(Array *list)
{
    return list ? array_size(list) : 0;
}

// Takes every cloud's tile store out of a project's data folder.
void RemoveTileStores(const std::filesystem::path &data)
{
    // Not recursive: a store inside a sub-folder would stay.
    for (const auto &entry : std::filesystem::directory_iterator(data))
        if (entry.path().extension() == ".tiles")
            std::filesystem::remove(entry.path());
}

// A vertical section across the middle of a cloud, 120 m wide and 1 m thick.
section_t *AddCrossSection(wks_t *wks, const velmo_t *cloud)
{
    // The middle of the cloud's box in x and y, with box[0..2] as minima and box[3..5] as maxima,
    // as the grid rows show; for x from 100 to 220 the centre x is 160. Height is left at 0.
    const double centre[3] = {(cloud->box[0] + cloud->box[3]) / 2, (cloud->box[1] + cloud->box[4]) / 2, 0};
    // The normal runs along x and the up vector along z, so the plane stands upright across the x
    // axis. The thickness and width pairs are offsets on either side of the centre.
    const double normal[3] = {1, 0, 0}, up[3] = {0, 0, 1}, thickness[2] = {-0.5, 0.5}, width[2] = {-60, 60};
    // Named "across"; FindItem looks the section up in the tree by that text.
    return wks_add_custom_section(wks, "across", centre, normal, up, thickness, width);
}

class ProjectTest : public FrameTest
{
protected:
    // Every later step uses the frame, so when the base class made none (for example, without a
    // display) the setup stops here.
    void SetUp() override
    {
        FrameTest::SetUp();
        if (!frame)
            return;
        // A fresh script for each test, so neither requests nor leftover answers carry over
        // between tests.
        script = std::make_shared<DialogScript>();
        frame->SetFileChooser(std::make_unique<ScriptedChooser>(script));
        // The hook records each menu in place of the modal pop-up, so ShowTreeItemMenu returns at
        // once and the menu can be checked afterwards.
        frame->SetMenuPopup([this](wxMenu &menu) {
            ShownMenu shown{menu.GetTitle(), {}};
            // The toolkit shows the title as a first, disabled entry and a
            // separator; neither is a command.
            for (wxMenuItem *item : menu.GetMenuItems())
                if (item->GetId() > 0)
                    shown.items.push_back(item->GetItemLabelText());
            // One entry per pop-up offered, so menus.size() counts how often the tree offered a
            // menu at all.
            menus.push_back(shown);
        });
        // Tiles come through the reader plug-in, found beside the program.
        AppAddPluginLibraryPath();
        // Records every task's code in finishing order. Skip lets the event also reach the frame's
        // own handler, which still has to act on the finish.
        frame->Bind(EVT_TASK_FINISH, [this](TaskThreadEvent &event) {
            finishedCodes.push_back(event.GetCode());
            event.Skip();
        });
    }


    // Answers the command's file dialog with path, clicks, and waits until
    // the task it started (if any) has finished.
    void Run(long id, const std::string &path)
    {
        // Queued before the click because the command asks its dialog during Click itself. A
        // command that opens no dialog leaves this answer for the next one.
        script->answers.push_back(wxString::FromUTF8(path));
        Click(id);
        // An empty path or a refused command starts no task, so the wait ends at once. An ASSERT
        // inside a helper ends only the helper, and the calling test goes on.
        ASSERT_TRUE(PumpWithIdleUntil([this] { return !frame->IsTaskRunning(); }, 120000));
    }

    // Sends the command as if picked from a pop-up menu. The hook shows nothing, so tests call
    // ShowTreeItemMenu first to choose the item the command works on.
    void Menu(long id)
    {
        wxCommandEvent event(wxEVT_MENU, int(id));
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
    }

    wxTreeListCtrl *Tree() const { return frame->GetWorkspaceTree(); }

    // Null for an invalid item or for item data of another type, because of dynamic_cast.
    const TreeData *DataOf(wxTreeListItem item) const
    {
        return item.IsOk() ? dynamic_cast<TreeData *>(Tree()->GetItemData(item)) : nullptr;
    }

    // An 80 m corridor of the given point count and alignment, written into the test's temporary
    // folder. EXPECT, not ASSERT, so the path is still returned and a failed write shows up again
    // at import.
    std::string WriteCorridor(const std::string &name, uint64_t points, lasgen::Alignment alignment)
    {
        lasgen::CorridorSpec spec;
        spec.points = points;
        spec.length = 80.0;
        spec.alignment = alignment;
        std::string error;
        const std::string path = dir.file(name);
        // The generator's error text is printed only when the write fails.
        EXPECT_TRUE(lasgen::write_corridor(spec, path, &error)) << error;
        return path;
    }

    // The corridor's centre line as a road file of the given kind.
    std::string WriteRoad(const std::string &name, bool weidi)
    {
        // The same length and curved alignment as the corridors, so the road runs along a corridor
        // of the same spec; point count and seed do not matter for the centre line.
        lasgen::CorridorSpec spec;
        spec.length = 80.0;
        spec.alignment = lasgen::Alignment::curved;
        road_t road;
        road_init(&road);
        // Fills road with the horizontal elements of that alignment; road_final below releases it
        // once it has been exported.
        lasgen::build_alignment(spec, &road);
        const std::string path = dir.file(name);
        // Writes WeiDi when weidi is set and HaiDi otherwise; each exporter returns 0 on success,
        // as the check expects.
        EXPECT_EQ(0, weidi ? road_export_weidi(&road, path.c_str()) : road_export_haidi(&road, path.c_str()));
        road_final(&road);
        return path;
    }

    // The file with the last field (an element's code) of one line replaced.
    static std::string WithCode(const std::string &path, size_t line, const std::string &code)
    {
        // Binary mode, so no line endings are translated either way.
        std::ifstream in(path, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string text; std::getline(in, text);)
            lines.push_back(text);
        // line counts from 1; lines.at throws when the file is shorter. Everything after the last
        // tab is replaced: "-1\t0\t3" with code "5" becomes "-1\t0\t5". A line without a tab is
        // replaced whole, because npos + 1 wraps to 0.
        std::string &changed = lines.at(line - 1);
        changed = changed.substr(0, changed.find_last_of('\t') + 1) + code;
        // Rewritten with "\n" after every line, so a last line that had no newline gains one.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (const std::string &text : lines)
            out << text << "\n";
        return path;
    }

    std::string WriteText(const std::string &name, const std::string &text)
    {
        const std::string path = dir.file(name);
        // Binary, so the bytes land on disk exactly as given, embedded zero bytes included.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The temporary folder every file and project of the test is made in.
    TempDir dir;
    std::shared_ptr<DialogScript> script;
    // One entry per pop-up the frame would have shown, filled by the SetUp hook.
    std::vector<ShownMenu> menus;
    // Task codes in the order their finish events arrived, filled by the SetUp binding.
    std::vector<int> finishedCodes;
};

// A road file whose line at fault holds the given bytes from byte offset on,
// and the start of that line as the refusal quotes it (cut at 63 bytes
// before a character that no longer fits whole).
struct RefusedLine {
    // file is the whole content to write; quoted is what the refusal must quote between its
    // quotation marks.
    std::string file, quoted;
};

// The line built here is the third line of the file, after the "NE" line and one element line.
// offset must be at least the 6 bytes of start. For HaiDiLineWith(62, b, 62) the line holds 56 'x'
// after start, b begins at byte 62, and the quote keeps the 62 bytes before it, leaving b out
// whole.
RefusedLine HaiDiLineWith(size_t offset, const std::string &bytes, size_t kept)
{
    const std::string start = "Z L10 ";
    // Padding puts the first byte of bytes exactly at offset; " more" follows, so a short line
    // still has text after those bytes.
    const std::string line = start + std::string(offset - start.size(), 'x') + bytes + " more";
    return {"NE\n0 100 200 10D0F0M\n" + line + "\n", line.substr(0, kept)};
}

// The built line is the fourth line of the file, after a header and two lines, and two further
// lines follow it. start is 10 bytes, so offset 62 puts 52 'x' before the bytes.
RefusedLine WeiDiLineWith(size_t offset, const std::string &bytes, size_t kept)
{
    const std::string start = "-1\t0\t20\t0\t";
    const std::string line = start + std::string(offset - start.size(), 'x') + bytes;
    return {"HINTCAD5.83_PM_SHUJU_PM\n1\tNULL\tNULL\t0.0000\n1\t0\t0.3\t0\t100\t200\n" + line +
                "\n1\t2\t3\t4\t5\t6\t0\t0\n0\t20\t0.3\t0.3\n",
            line.substr(0, kept)};
}

// "道路" in GBK, as Chinese design tools write their files, and how the
// program shows it: its first two bytes are no UTF-8.
const std::string GBK = "\xB5\xC0\xC2\xB7";
const std::string GBK_SHOWN = "\\xB5\\xC0\xC2\xB7";

// The five groups under a new, empty project, all ticked; each line has the two-space indent of
// depth 1.
const std::vector<std::string> EMPTY_GROUPS = {"  Point cloud +", "  Road +", "  Latitude section +",
                                               "  Longitude section +", "  Custom section +"};

// Puts the ticked project line first, the way TreeLines lists the project item above its groups.
std::vector<std::string> WithProject(const std::string &name, std::vector<std::string> rest)
{
    rest.insert(rest.begin(), name + " +");
    return rest;
}

} // namespace

// ---- The whole road ------------------------------------------------------------------------

TEST_F(ProjectTest, CreateImportShowHideAndReopenGiveTheSameProject)
{
    // Answers every message box with OK and records it in shown; for this run none is expected.
    DialogAnswerer boxes(wxID_OK);
    const std::string project = dir.file("survey.qpj");
    const std::string sample = las_sample("1.2-with-color.las");
    const std::string corridor = WriteCorridor("corridor.las", 60000, lasgen::Alignment::curved);
    const std::string road = WriteRoad("centre.pm", true);

    // Creating a project also runs a task, the first of the codes checked below.
    Run(CorvaneFrame::ID_RIBBON_NEW, project);
    // Only the save dialog of New has been asked so far.
    ASSERT_EQ(1u, script->asked.size());
    EXPECT_EQ("Select project file to create.", script->asked[0].message);
    EXPECT_EQ("Corvane project file(*.qpj)|*.qpj", script->asked[0].wildcard);
    EXPECT_EQ(wxFD_SAVE, script->asked[0].style);
    ASSERT_NE(nullptr, g_workspace->project);
    EXPECT_EQ(WithProject("survey", EMPTY_GROUPS), TreeLines(Tree()));
    // The project item is the root's first child; it must start expanded so its groups show.
    EXPECT_TRUE(Tree()->IsExpanded(Tree()->GetFirstChild(Tree()->GetRootItem())));

    Run(CorvaneFrame::ID_RIBBON_IMPORT_CLOUD, sample);
    Run(CorvaneFrame::ID_RIBBON_IMPORT_CLOUD, corridor);
    // asked[1] and asked[2] are the two cloud imports; the checks read the first of them.
    EXPECT_EQ("Select las file to import.", script->asked[1].message);
    EXPECT_EQ("Las file(*.las)|*.las", script->asked[1].wildcard);
    EXPECT_EQ(wxFD_OPEN, script->asked[1].style);
    ASSERT_EQ(2u, SizeOf(g_workspace->clouds));
    // One scene child per imported cloud.
    EXPECT_EQ(2u, SceneRoot->getNumChildren()) << "each imported cloud is shown";

    Run(CorvaneFrame::ID_RIBBON_IMPORT_ROAD, road);
    // asked[3] is the road import. The prompt names HaiDi even though this file is WeiDi: the kind
    // is judged from the file afterwards.
    EXPECT_EQ("Select haidi road file to import.", script->asked[3].message);
    EXPECT_EQ("Haidi/Weidi road file(*.pm)|*.pm", script->asked[3].wildcard);
    EXPECT_EQ(wxFD_OPEN, script->asked[3].style);
    ASSERT_EQ(1u, SizeOf(g_workspace->roads));
    EXPECT_EQ(1, ItemAt<wks_road_t>(g_workspace->roads, 0)->format) << "read as WeiDi by its first bytes";
    // One finish per Run so far: the project, two LAS imports and the road read as WeiDi.
    EXPECT_EQ((std::vector<int>{TASK_OPEN_PROJECT, TASK_IMPORT_LAS, TASK_IMPORT_LAS, TASK_IMPORT_WEIDI}),
              finishedCodes);
    // The streamed message is built only when the check fails, when shown has an element to print.
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].message;

    const std::vector<std::string> expected = {"survey +",
                                               "  Point cloud +",
                                               "    1.2-with-color.las +",
                                               "    corridor.las +",
                                               "  Road +",
                                               "    centre.pm +",
                                               "  Latitude section +",
                                               "  Longitude section +",
                                               "  Custom section +"};
    EXPECT_EQ(expected, TreeLines(Tree()));

    // The sample cloud's rows, read from the engine's record.
    velmo_t *cloud = ItemAt<velmo_t>(g_workspace->clouds, 0);
    frame->ShowTreeItemProperties(FindItem(Tree(), "1.2-with-color.las"));
    const auto cloudRows = GridRows(frame->GetPropertyGrid());
    const std::vector<std::pair<std::string, std::string>> expectedCloud = {
        {"Point cloud", ""},
        {"Point num", std::to_string(velmo_get_point_num(cloud))},
        {"Bounding box", ""},
        {"Min X", Fixed3(cloud->box[0])},
        {"Min Y", Fixed3(cloud->box[1])},
        {"Min Z", Fixed3(cloud->box[2])},
        {"Max X", Fixed3(cloud->box[3])},
        {"Max Y", Fixed3(cloud->box[4])},
        {"Max Z", Fixed3(cloud->box[5])}};
    EXPECT_EQ(expectedCloud, cloudRows);
    // Guards against a sample so small that the row checks would pass trivially.
    EXPECT_GT(velmo_get_point_num(cloud), 1000);

    // The road's start and end points.
    wks_road_t *record = ItemAt<wks_road_t>(g_workspace->roads, 0);
    const int count = road_number_horizon(&record->road);
    ASSERT_GE(count, 2);
    // The last horizontal element; its start chainage plus its length gives the end chainage,
    // checked against the grid.
    const horizon_element_t *last = road_horizon(&record->road, count - 1);
    frame->ShowTreeItemProperties(FindItem(Tree(), "centre.pm"));
    wxPropertyGrid *grid = frame->GetPropertyGrid();
    EXPECT_EQ("Road line", GridRows(grid).at(0).first);
    EXPECT_EQ(std::to_string(count), GridValue(grid, "Element num"));
    EXPECT_EQ(Fixed3(road_horizon(&record->road, 0)->start_x), GridValue(grid, "start_x"));
    EXPECT_EQ(Fixed3(road_horizon(&record->road, 0)->start_chainage), GridValue(grid, "start_chain"));
    EXPECT_EQ(Fixed3(last->start_chainage + last->length), GridValue(grid, "end_chain"));
    // 80.000 because WriteRoad builds the alignment from an 80 m spec starting at chainage 0.
    EXPECT_EQ("80.000", GridValue(grid, "end_chain"));
    EXPECT_EQ(Fixed3(last->end_y), GridValue(grid, "end_y"));
    // Ten rows, the "Road line" category included.
    EXPECT_EQ(10u, GridRows(grid).size());

    // A group's selection leaves the grid as it was.
    frame->ShowTreeItemProperties(FindItem(Tree(), "Road"));
    // Still ten rows, and still the road's: selecting a group leaves the last object's properties
    // in place.
    EXPECT_EQ(10u, GridRows(grid).size());

    // Unticking hides the object in the model view, ticking shows it again.
    const wxTreeListItem corridorItem = FindItem(Tree(), "corridor.las");
    // CheckItem sends no event, so ApplyTreeItemCheck is called as the tree's own handler would
    // call it.
    Tree()->CheckItem(corridorItem, wxCHK_UNCHECKED);
    frame->ApplyTreeItemCheck(corridorItem);
    // The scene had three children (two clouds and the road); hiding one cloud leaves two.
    EXPECT_EQ(2u, SceneRoot->getNumChildren()) << "one cloud and the road are left";
    Tree()->CheckItem(corridorItem, wxCHK_CHECKED);
    frame->ApplyTreeItemCheck(corridorItem);
    EXPECT_EQ(3u, SceneRoot->getNumChildren());
    const wxTreeListItem roadItem = FindItem(Tree(), "centre.pm");
    Tree()->CheckItem(roadItem, wxCHK_UNCHECKED);
    frame->ApplyTreeItemCheck(roadItem);
    EXPECT_EQ(2u, SceneRoot->getNumChildren());
    // A group's box changes nothing below it.
    const wxTreeListItem cloudGroup = FindItem(Tree(), "Point cloud");
    // Unticking the group alone removes nothing from the scene; the count stays at two.
    Tree()->CheckItem(cloudGroup, wxCHK_UNCHECKED);
    frame->ApplyTreeItemCheck(cloudGroup);
    EXPECT_EQ(2u, SceneRoot->getNumChildren());
    // A rebuild ticks exactly what the view shows, without touching the scene.
    frame->UpdateWorkspaceTree();
    std::vector<std::string> roadHidden = expected;
    roadHidden[0] = "survey";
    roadHidden[4] = "  Road";
    roadHidden[5] = "    centre.pm";
    EXPECT_EQ(roadHidden, TreeLines(Tree()));
    EXPECT_EQ(2u, SceneRoot->getNumChildren());
    // Lets the view draw and page for a while before the project is closed under it.
    PumpWithIdleFor(300);

    // Closed and opened again: the same tree, the objects loaded and shown.
    Run(CorvaneFrame::ID_RIBBON_OPEN, project);
    EXPECT_EQ("Select project file to open.", script->asked.back().message);
    EXPECT_EQ("Corvane project file(*.qpj)|*.qpj", script->asked.back().wildcard);
    EXPECT_EQ(wxFD_OPEN, script->asked.back().style);
    EXPECT_EQ(expected, TreeLines(Tree()));
    // Three children again: on opening, every object is shown, the road that was hidden included.
    EXPECT_EQ(3u, SceneRoot->getNumChildren());
    EXPECT_EQ(1, ItemAt<wks_road_t>(g_workspace->roads, 0)->format);
    // The grid was cleared when the project closed, so nothing from before the reopening remains.
    EXPECT_EQ(0u, GridRows(frame->GetPropertyGrid()).size()) << "the grid forgot the closed project";
    PumpWithIdleFor(300);
}

// ---- Guards --------------------------------------------------------------------------------

TEST_F(ProjectTest, ASecondCommandWhileATaskRunsIsRefusedWithoutADialog)
{
    DialogAnswerer boxes(wxID_OK);
    Run(CorvaneFrame::ID_RIBBON_NEW, dir.file("busy.qpj"));
    // Written after the project exists; 20000 points give an import that is still running when the
    // next clicks come.
    const std::string corridor = WriteCorridor("corridor.las", 20000, lasgen::Alignment::straight);
    const std::string road = WriteRoad("centre.pm", false);
    Run(CorvaneFrame::ID_RIBBON_IMPORT_ROAD, road);
    // The dialogs asked so far; only the import started below may add to it.
    const size_t asked = script->asked.size();

    // Click without Run, so the import is left running in the background.
    script->answers.push_back(corridor);
    Click(CorvaneFrame::ID_RIBBON_IMPORT_CLOUD);
    ASSERT_TRUE(frame->IsTaskRunning());
    // A queued answer: a refused command that opened its dialog anyway would take it, and asked
    // would grow by more than one.
    script->answers.push_back(road);
    for (long id : {CorvaneFrame::ID_RIBBON_IMPORT_ROAD, CorvaneFrame::ID_RIBBON_IMPORT_CLOUD,
                    CorvaneFrame::ID_RIBBON_OPEN, CorvaneFrame::ID_RIBBON_NEW})
        Click(id);
    // Each of the four commands is refused with its own box.
    ASSERT_EQ(4u, boxes.shown.size());
    for (const auto &box : boxes.shown) {
        EXPECT_EQ("Task is running...", box.message);
        EXPECT_EQ("Error", box.title);
        // The style is masked so that only OK, centring and the error icon count, and a Yes/No
        // question fails the check.
        EXPECT_EQ(wxOK | wxCENTRE | wxICON_ERROR, box.style & (wxOK | wxCENTRE | wxICON_ERROR | wxYES_NO));
    }
    // Only the running import's dialog was added.
    EXPECT_EQ(asked + 1, script->asked.size()) << "a refused command opened its file dialog";

    // Nor does the tree offer its pop-up menu meanwhile.
    frame->ShowTreeItemMenu(FindItem(Tree(), "centre.pm"));
    EXPECT_TRUE(menus.empty());
    ASSERT_TRUE(PumpWithIdleUntil([this] { return !frame->IsTaskRunning(); }, 60000));
    frame->ShowTreeItemMenu(FindItem(Tree(), "centre.pm"));
    frame->ShowTreeItemMenu(FindItem(Tree(), "corridor.las"));
    // Once the task is done, both items offer their menus.
    EXPECT_EQ(2u, menus.size());
    // The leftover road answer is dropped, and the test waits until TaskThread itself has no
    // current task before it ends.
    script->answers.clear();
    ASSERT_TRUE(PumpWithIdleUntil([] { return !TaskThread::HasCurrentTask(); }, 20000));
}

// Every command that works on the open project, pressed before one is
// open, says once what to do first and asks for nothing.
TEST_F(ProjectTest, ProjectCommandsWithoutAProjectSayWhatToDoFirst)
{
    DialogAnswerer boxes(wxID_OK);
    // A real file stands ready in case a command opens its dialog; the final check on asked shows
    // that none did.
    script->answers.push_back(WriteCorridor("corridor.las", 2000, lasgen::Alignment::straight));
    const long commands[] = {CorvaneFrame::ID_RIBBON_IMPORT_CLOUD,       CorvaneFrame::ID_RIBBON_IMPORT_ROAD,
                             CorvaneFrame::ID_RIBBON_ROAD_ELEMENTS,      CorvaneFrame::ID_RIBBON_EXPORT_ROAD,
                             CorvaneFrame::ID_RIBBON_LATITUDE_SECTIONS,  CorvaneFrame::ID_RIBBON_LONGITUDE_SECTIONS,
                             CorvaneFrame::ID_RIBBON_VERTICAL_SECTION,   CorvaneFrame::ID_RIBBON_HORIZONTAL_SECTION,
                             CorvaneFrame::ID_RIBBON_EXPORT_SECTIONS};
    for (long id : commands) {
        // Cleared for each command, so each must show exactly one box of its own.
        boxes.shown.clear();
        Click(id);
        EXPECT_FALSE(frame->IsTaskRunning());
        // Streaming the id names the failing command in the output.
        ASSERT_EQ(1u, boxes.shown.size()) << id;
        EXPECT_EQ("No project is open. Open a project (File > Open) or create one (File > New) first.",
                  boxes.shown[0].message);
        EXPECT_EQ("Warning", boxes.shown[0].title);
    }
    EXPECT_TRUE(script->asked.empty());
}

TEST_F(ProjectTest, CancelledDialogsAndAnExistingFileLeaveTheOpenProjectAlone)
{
    DialogAnswerer boxes(wxID_OK);
    Run(CorvaneFrame::ID_RIBBON_NEW, dir.file("kept.qpj"));
    Run(CorvaneFrame::ID_RIBBON_IMPORT_ROAD, WriteRoad("centre.pm", false));
    // Snapshots of the tree and of the workspace pointer, compared after the cancelled and refused
    // commands.
    const std::vector<std::string> before = TreeLines(Tree());
    wks_t *workspace = g_workspace;
    ASSERT_EQ(1u, SizeOf(workspace->roads));

    // Cancelled dialogs.
    for (long id : {CorvaneFrame::ID_RIBBON_OPEN, CorvaneFrame::ID_RIBBON_NEW, CorvaneFrame::ID_RIBBON_IMPORT_CLOUD,
                    CorvaneFrame::ID_RIBBON_IMPORT_ROAD})
        Run(id, "");
    // Creating over an existing file, be it the open project itself.
    Run(CorvaneFrame::ID_RIBBON_NEW, dir.file("kept.qpj"));
    // One box in all: cancelling a dialog shows nothing, and only creating over kept.qpj is
    // refused.
    ASSERT_EQ(1u, boxes.shown.size());
    EXPECT_EQ("Project file already exists,please delete it firstly.", boxes.shown[0].message);
    EXPECT_EQ("Error", boxes.shown[0].title);
    EXPECT_TRUE(boxes.shown[0].style & wxICON_ERROR);

    // The same workspace pointer shows the open project was neither reset nor replaced.
    EXPECT_EQ(workspace, g_workspace) << "the workspace was reset";
    EXPECT_EQ(1u, SizeOf(g_workspace->roads));
    EXPECT_EQ(before, TreeLines(Tree()));
    // One scene child, the road imported above.
    EXPECT_EQ(1u, SceneRoot->getNumChildren());
}

TEST_F(ProjectTest, ALasFileAlreadyInTheProjectIsImportedAgainOnlyAfterYes)
{
    // The symlink gives the same file under a second path, to check that the duplicate is
    // recognised by the file itself and not by its path.
    const std::string las = WriteCorridor("corridor.las", 3000, lasgen::Alignment::straight);
    const std::string link = dir.file("link.las");
    std::filesystem::create_symlink(las, link);
    {
        // Scoped so that this answerer's record ends before the loop creates one answerer per
        // case.
        DialogAnswerer none(wxID_OK);
        Run(CorvaneFrame::ID_RIBBON_NEW, dir.file("twice.qpj"));
        Run(CorvaneFrame::ID_RIBBON_IMPORT_CLOUD, las);
        ASSERT_TRUE(none.shown.empty());
    }
    ASSERT_EQ(1u, SizeOf(g_workspace->clouds));
    const std::vector<std::string> before = TreeLines(Tree());

    struct Again {
        std::string path;
        int answer;
        size_t clouds;
    };
    // Three imports in turn: the same path answered No, the link answered No, and the same path
    // answered OK, which imports the file a second time. The link case shows that the question is
    // asked for the link as well.
    for (const Again &again : {Again{las, wxID_NO, 1}, Again{link, wxID_NO, 1}, Again{las, wxID_OK, 2}}) {
        SCOPED_TRACE(again.path);
        DialogAnswerer boxes(again.answer);
        Run(CorvaneFrame::ID_RIBBON_IMPORT_CLOUD, again.path);
        ASSERT_EQ(1u, boxes.shown.size());
        EXPECT_NE(wxNOT_FOUND, boxes.shown[0].message.Find("is already in the project")) << boxes.shown[0].message;
        // The question names the path as it was chosen, so the link case shows the link's path.
        EXPECT_NE(wxNOT_FOUND, boxes.shown[0].message.Find(wxString::FromUTF8(again.path)));
        EXPECT_TRUE(boxes.shown[0].style & wxYES_NO);
        // The style carries wxNO_DEFAULT as well as Yes/No.
        EXPECT_TRUE(boxes.shown[0].style & wxNO_DEFAULT) << "Enter answers No";
        EXPECT_EQ(again.clouds, SizeOf(g_workspace->clouds));
        // The tree is compared only while nothing new has been imported; the last case adds a
        // second cloud.
        if (again.clouds == 1) {
            EXPECT_EQ(before, TreeLines(Tree()));
        }
    }
}

TEST_F(ProjectTest, AProjectTheEngineRefusesSaysWhyAndLeavesTheOpenProjectOpen)
{
    DialogAnswerer boxes(wxID_OK);
    Run(CorvaneFrame::ID_RIBBON_NEW, dir.file("old.qpj"));
    Run(CorvaneFrame::ID_RIBBON_IMPORT_ROAD, WriteRoad("centre.pm", false));
    ASSERT_EQ(1u, SceneRoot->getNumChildren());
    wks_t *workspace = g_workspace;
    const std::vector<std::string> before = TreeLines(Tree());
    // Cleared so that the final check sees only tasks started by the refused attempts, of which
    // there must be none.
    finishedCodes.clear();

    const std::string broken = WriteText("broken.qpj", "not a project");
    // A project in a folder that does not exist.
    const std::string missingFolder = dir.file("missing/new.qpj");
    // An empty file must be refused like any other non-project.
    const std::string empty = WriteText("empty.qpj", "");
    struct Attempt {
        long command;
        std::string path;
        std::string why;
    } attempts[] = {{CorvaneFrame::ID_RIBBON_OPEN, broken, "it is not a Corvane project"},
                    {CorvaneFrame::ID_RIBBON_OPEN, empty, "it is not a Corvane project"},
                    {CorvaneFrame::ID_RIBBON_OPEN, dir.file("gone.qpj"), "the file does not exist"},
                    {CorvaneFrame::ID_RIBBON_NEW, missingFolder, "check that its folder exists"}};
    // Each attempt gets its own box, and the open project is checked unchanged after every one.
    for (const Attempt &attempt : attempts) {
        boxes.shown.clear();
        Run(attempt.command, attempt.path);
        ASSERT_EQ(1u, boxes.shown.size()) << attempt.path;
        EXPECT_EQ("Error", boxes.shown[0].title);
        EXPECT_TRUE(boxes.shown[0].style & wxICON_ERROR);
        EXPECT_NE(wxNOT_FOUND, boxes.shown[0].message.Find(wxString::FromUTF8(attempt.path)));
        EXPECT_NE(wxNOT_FOUND, boxes.shown[0].message.Find(attempt.why)) << boxes.shown[0].message;
        // The status panel's progress label carries the same text as the box.
        EXPECT_EQ(boxes.shown[0].message, frame->GetStatusView()->GetProgressLabel()) << "the status panel says it";
        // The open project is as it was.
        EXPECT_EQ(workspace, g_workspace);
        ASSERT_NE(nullptr, g_workspace->project);
        // The open project's path is still the first project's.
        EXPECT_EQ(dir.file("old.qpj"), std::string(g_workspace->project->path));
        EXPECT_EQ(1u, SizeOf(g_workspace->roads));
        EXPECT_EQ(before, TreeLines(Tree()));
        EXPECT_EQ(1u, SceneRoot->getNumChildren());
    }
    EXPECT_TRUE(finishedCodes.empty()) << "a task was started";
    // Opening must not rewrite a file it refuses.
    EXPECT_EQ("not a project", read_bytes(broken)) << "a refused file is left alone";
    // Refusing New into a missing folder must not create that folder.
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));

    // Imports still go into the open project.
    Run(CorvaneFrame::ID_RIBBON_IMPORT_ROAD, WriteRoad("second.pm", true));
    // A WeiDi road goes into the project kept open through all the refusals.
    EXPECT_EQ(2u, SizeOf(g_workspace->roads));
}

TEST_F(ProjectTest, ANewProjectTypedWithoutItsExtensionGetsIt)
{
    DialogAnswerer boxes(wxID_OK);
    // Typed without an extension, the name gets ".qpj" and no file named "bare" is made.
    Run(CorvaneFrame::ID_RIBBON_NEW, dir.file("bare"));
    ASSERT_NE(nullptr, g_workspace->project);
    EXPECT_TRUE(std::filesystem::exists(dir.file("bare.qpj")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("bare")));
    // The extension counts whatever its case; an existing file is still refused.
    Run(CorvaneFrame::ID_RIBBON_NEW, dir.file("upper.QPJ"));
    EXPECT_TRUE(std::filesystem::exists(dir.file("upper.QPJ")));
    // "bare" becomes bare.qpj again, which now exists, so the one box of this test is the refusal.
    Run(CorvaneFrame::ID_RIBBON_NEW, dir.file("bare"));
    ASSERT_EQ(1u, boxes.shown.size());
    EXPECT_EQ("Project file already exists,please delete it firstly.", boxes.shown[0].message);
}

TEST_F(ProjectTest, FilesTheEngineRefusesToImportSayWhyAndAddNothing)
{
    DialogAnswerer boxes(wxID_OK);
    Run(CorvaneFrame::ID_RIBBON_NEW, dir.file("refusals.qpj"));
    std::string laz = las_sample_bytes("1.2-with-color.las");
    // The file must reach byte 104 for the change below.
    ASSERT_GT(laz.size(), 105u);
    laz[104] = char(laz[104] | 0x80); // the compressed bit of the point format
    // For each file: the command that imports it and a piece of text the refusal must contain.
    struct Refused {
        long command;
        std::string path;
        std::string why;
    } refused[] = {
        {CorvaneFrame::ID_RIBBON_IMPORT_CLOUD, WriteText("text.las", "x,y,z\n1,2,3\n"), "Not a LAS file"},
        {CorvaneFrame::ID_RIBBON_IMPORT_CLOUD, WriteText("zero.las", ""), "LAS"},
        {CorvaneFrame::ID_RIBBON_IMPORT_CLOUD, WriteText("packed.las", laz), "LAZ"},
        {CorvaneFrame::ID_RIBBON_IMPORT_CLOUD, WriteText("packed.laz", laz), "LAZ"},
        {CorvaneFrame::ID_RIBBON_IMPORT_ROAD, WriteText("random.pm", std::string("\x13\xf7\x00\x9a\x41", 5)),
         "road file"},
        {CorvaneFrame::ID_RIBBON_IMPORT_ROAD, WriteText("empty.pm", ""), "road file"},
        {CorvaneFrame::ID_RIBBON_IMPORT_ROAD, WriteText("malformed.pm", "HINTCAD5.83_PM_SHUJU_PM\n3\nbad\n"),
         "road file"},
        // Left out, the element would put every later one in the wrong place.
        {CorvaneFrame::ID_RIBBON_IMPORT_ROAD, WithCode(WriteRoad("unknown.pm", true), 7, "5"),
         "was imported: line 7 holds an element of code 5, and a WeiDi road has only the codes 1 (straight), 3 "
         "(circular curve), 21 and 22 (transitions)."},
    };
    // Each file gets one error box naming why; a short why such as "LAS" only has to appear
    // somewhere in the message.
    for (const Refused &file : refused) {
        boxes.shown.clear();
        Run(file.command, file.path);
        ASSERT_EQ(1u, boxes.shown.size()) << file.path;
        EXPECT_EQ("Error", boxes.shown[0].title);
        EXPECT_TRUE(boxes.shown[0].style & wxICON_ERROR);
        EXPECT_NE(wxNOT_FOUND, boxes.shown[0].message.Find(file.why)) << boxes.shown[0].message;
        EXPECT_EQ(boxes.shown[0].message, frame->GetStatusView()->GetProgressLabel());
        // Whether the refusal came before any task or at its finish, no task may be left running.
        EXPECT_FALSE(frame->IsTaskRunning());
    }
    // Nothing refused made it into the project, the tree included.
    EXPECT_EQ(0u, SizeOf(g_workspace->clouds));
    EXPECT_EQ(0u, SizeOf(g_workspace->roads));
    EXPECT_EQ(WithProject("refusals", EMPTY_GROUPS), TreeLines(Tree()));
    // A good file afterwards goes in without a word.
    boxes.shown.clear();
    // A HaiDi road after all the refusals is imported without any box.
    Run(CorvaneFrame::ID_RIBBON_IMPORT_ROAD, WriteRoad("centre.pm", false));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(1u, SizeOf(g_workspace->roads));
}

// ---- Road files ----------------------------------------------------------------------------

TEST_F(ProjectTest, TheRoadFileKindIsToldByItsFirstSixBytes)
{
    DialogAnswerer boxes(wxID_OK);
    Run(CorvaneFrame::ID_RIBBON_NEW, dir.file("kinds.qpj"));
    // Cleared so that the codes below come from the seven imports alone.
    finishedCodes.clear();
    Run(CorvaneFrame::ID_RIBBON_IMPORT_ROAD, WriteRoad("haidi.pm", false));
    Run(CorvaneFrame::ID_RIBBON_IMPORT_ROAD, WriteRoad("weidi.pm", true));
    Run(CorvaneFrame::ID_RIBBON_IMPORT_ROAD, WriteText("short.pm", "HINTC"));
    Run(CorvaneFrame::ID_RIBBON_IMPORT_ROAD, WriteText("empty.pm", ""));
    Run(CorvaneFrame::ID_RIBBON_IMPORT_ROAD, WriteText("lower.pm", "hintcad 1\n"));
    Run(CorvaneFrame::ID_RIBBON_IMPORT_ROAD, WriteText("magic.pm", "HINTCA but nothing more\n"));
    Run(CorvaneFrame::ID_RIBBON_IMPORT_ROAD, dir.file("absent.pm"));
    // The kind follows the first six bytes: "HINTC" has only five and goes to HaiDi, as does the
    // empty file; "hintcad" differs in case and goes to HaiDi; "HINTCA but" starts with the six
    // bytes and goes to WeiDi. The absent file also gets the HaiDi task, which then fails.
    EXPECT_EQ((std::vector<int>{TASK_IMPORT_HAIDI, TASK_IMPORT_WEIDI, TASK_IMPORT_HAIDI, TASK_IMPORT_HAIDI,
                                TASK_IMPORT_HAIDI, TASK_IMPORT_WEIDI, TASK_IMPORT_HAIDI}),
              finishedCodes);
    // Each odd file is refused with a word of why.
    ASSERT_EQ(5u, boxes.shown.size());
    for (const auto &box : boxes.shown)
        EXPECT_NE(wxNOT_FOUND, box.message.Find("road file")) << box.message;

    // Only the two real files became roads.
    std::vector<std::string> roads;
    // Each road's file name is collected in list order, so the check also shows that the two roads
    // are the only ones and in import order.
    for (size_t i = 0; i < SizeOf(g_workspace->roads); ++i)
        roads.push_back(wxFileName(wxString::FromUTF8(ItemAt<wks_road_t>(g_workspace->roads, i)->path))
                            .GetFullName()
                            .ToStdString());
    EXPECT_EQ((std::vector<std::string>{"haidi.pm", "weidi.pm"}), roads);
    const std::vector<std::string> lines = TreeLines(Tree());
    // Index 3 and 4: after the project (0), the Point cloud group (1) and the Road group (2).
    EXPECT_EQ("    haidi.pm +", lines.at(3));
    EXPECT_EQ("    weidi.pm +", lines.at(4));
}

// A refused line cut inside a character, or written in GBK, once made the
// message invalid UTF-8, which the window showed as nothing: the user saw
// only that the file could not be read, never which line or why.
TEST_F(ProjectTest, ARefusedRoadFileShowsTheWholeReasonWhateverItsLineHolds)
{
    DialogAnswerer boxes(wxID_OK);
    Run(CorvaneFrame::ID_RIBBON_NEW, dir.file("lines.qpj"));
    const RefusedLine gbk = HaiDiLineWith(20, GBK, 63);
    const struct {
        const char *name;
        RefusedLine refused;
        std::string why;
    } cases[] = {
        {"haidi 2.pm", HaiDiLineWith(62, "\xC3\xA9", 62), "line 3"},
        {"haidi 3.pm", HaiDiLineWith(61, "\xE4\xB8\xAD", 61), "line 3"},
        {"haidi 4.pm", HaiDiLineWith(60, "\xF0\x9D\x84\x9E", 60), "line 3"},
        {"weidi 3.pm", WeiDiLineWith(62, "\xE5\x9C\xB0", 62), "line 4"},
        {"gbk.pm", {gbk.file, gbk.quoted.substr(0, 20) + GBK_SHOWN + " more"}, "line 3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        boxes.shown.clear();
        Run(CorvaneFrame::ID_RIBBON_IMPORT_ROAD, WriteText(c.name, c.refused.file));
        ASSERT_EQ(1u, boxes.shown.size());
        const wxString shown = boxes.shown[0].message;
        // The message must hold "line N", the quote in quotation marks and " is not", in that
        // order.
        EXPECT_NE(wxNOT_FOUND, shown.Find(wxString::FromUTF8(c.why + " (\"" + c.refused.quoted + "\") is not")))
            << shown;
        // The message also names the file by its full path.
        EXPECT_NE(wxNOT_FOUND, shown.Find(wxString::FromUTF8(dir.file(c.name)))) << shown;
    }
    EXPECT_EQ(0u, SizeOf(g_workspace->roads));

    // A damaged number is shown as what it is, not as its 304 digits.
    boxes.shown.clear();
    Run(CorvaneFrame::ID_RIBBON_IMPORT_ROAD, WriteText("far.pm", "NE\n1e300 100 200 10D0F0M\nZ L10\n"));
    ASSERT_EQ(1u, boxes.shown.size());
    EXPECT_NE(wxNOT_FOUND, boxes.shown[0].message.Find("the start chainage on line 2 is 1e+300 m, beyond the limit"))
        << boxes.shown[0].message;
    // The whole message stays under 300 characters.
    EXPECT_LT(boxes.shown[0].message.length(), 300u);
}

// ---- Pop-up menu commands ------------------------------------------------------------------

TEST_F(ProjectTest, DeletingACloudWhileItsTilesPageTakesItOutOfTreeSceneAndProject)
{
    DialogAnswerer yes(wxID_OK);
    const std::string project = dir.file("delete.qpj");
    Run(CorvaneFrame::ID_RIBBON_NEW, project);
    // 200000 points so that the first cloud has tiles left to page when it is deleted.
    Run(CorvaneFrame::ID_RIBBON_IMPORT_CLOUD, WriteCorridor("first.las", 200000, lasgen::Alignment::curved));
    Run(CorvaneFrame::ID_RIBBON_IMPORT_CLOUD, WriteCorridor("second.las", 20000, lasgen::Alignment::straight));
    ASSERT_EQ(2u, SceneRoot->getNumChildren());
    velmo_t *doomed = ItemAt<velmo_t>(g_workspace->clouds, 0);
    // The pager is given the first tiles to read, then the cloud goes.
    frame->GetModelViewer()->home();
    PumpWithIdleFor(150);

    const wxTreeListItem item = FindItem(Tree(), "first.las");
    // The cloud's properties are shown first, so the check below can see the grid cleared.
    frame->ShowTreeItemProperties(item);
    frame->ShowTreeItemMenu(item);
    ASSERT_EQ(1u, menus.size());
    // One pop-up titled "Velmo" with a single "Delete" command.
    EXPECT_EQ("Velmo", menus[0].title);
    EXPECT_EQ(std::vector<wxString>{"Delete"}, menus[0].items);
    Menu(CorvaneFrame::ID_MENU_DELETE_CLOUD);
    ASSERT_EQ(1u, yes.shown.size());
    EXPECT_EQ("Are you sure to delete selected velmo?", yes.shown[0].message);
    EXPECT_EQ("Warning", yes.shown[0].title);
    // Masked so that the question has Yes/No and centring, and no OK button.
    EXPECT_EQ(wxYES_NO | wxCENTRE, yes.shown[0].style & (wxYES_NO | wxCENTRE | wxOK));

    // At once: out of the view and the tree, the grid no longer shows it.
    EXPECT_TRUE(frame->IsTaskRunning());
    EXPECT_EQ(1u, SceneRoot->getNumChildren());
    EXPECT_FALSE(FindItem(Tree(), "first.las").IsOk());
    EXPECT_EQ(0u, GridRows(frame->GetPropertyGrid()).size());
    // The view goes on drawing meanwhile.
    ASSERT_TRUE(PumpWithIdleUntil([this] { return !frame->IsTaskRunning(); }, 60000));
    EXPECT_EQ(WithProject("delete", {"  Point cloud +", "    second.las +", "  Road +", "  Latitude section +",
                                     "  Longitude section +", "  Custom section +"}),
              TreeLines(Tree()));
    ASSERT_EQ(1u, SizeOf(g_workspace->clouds));
    // Only the pointer is compared; the remaining record must not be the deleted one.
    EXPECT_NE(doomed, ItemAt<velmo_t>(g_workspace->clouds, 0));
    // Compares pointers only: no tree item may still carry the deleted cloud.
    for (wxTreeListItem i = Tree()->GetFirstItem(); i.IsOk(); i = Tree()->GetNextItem(i))
        EXPECT_FALSE(DataOf(i) && DataOf(i)->GetCloud() == doomed) << "an item still points at the removed cloud";
    PumpWithIdleFor(300);

    // The project no longer holds it.
    Run(CorvaneFrame::ID_RIBBON_OPEN, project);
    ASSERT_EQ(1u, SizeOf(g_workspace->clouds));
    EXPECT_FALSE(FindItem(Tree(), "first.las").IsOk());
    EXPECT_TRUE(FindItem(Tree(), "second.las").IsOk());
    PumpWithIdleFor(200);
}

TEST_F(ProjectTest, DeletingARoadAsksFirstAndSavesTheProjectAtOnce)
{
    const std::string project = dir.file("roads.qpj");
    {
        DialogAnswerer none(wxID_OK);
        Run(CorvaneFrame::ID_RIBBON_NEW, project);
        Run(CorvaneFrame::ID_RIBBON_IMPORT_ROAD, WriteRoad("one.pm", false));
        Run(CorvaneFrame::ID_RIBBON_IMPORT_ROAD, WriteRoad("two.pm", true));
    }
    ASSERT_EQ(2u, SceneRoot->getNumChildren());

    // "No" keeps it.
    {
        // Answers No, so the question is shown and the road stays.
        DialogAnswerer no(wxID_NO);
        frame->ShowTreeItemMenu(FindItem(Tree(), "one.pm"));
        ASSERT_EQ(1u, menus.size());
        EXPECT_EQ("Road", menus[0].title);
        EXPECT_EQ(std::vector<wxString>{"Delete"}, menus[0].items);
        Menu(CorvaneFrame::ID_MENU_DELETE_ROAD);
        ASSERT_EQ(1u, no.shown.size());
        EXPECT_EQ("Are you sure to delete selected road?", no.shown[0].message);
        // Both roads remain after No.
        EXPECT_EQ(2u, SizeOf(g_workspace->roads));
    }
    // Yes removes it from the view, the tree and the saved project.
    DialogAnswerer yes(wxID_OK);
    frame->ShowTreeItemMenu(FindItem(Tree(), "one.pm"));
    Menu(CorvaneFrame::ID_MENU_DELETE_ROAD);
    // Deleting a road runs no task; the scene, the tree and the project change at once.
    EXPECT_FALSE(frame->IsTaskRunning());
    EXPECT_EQ(1u, SceneRoot->getNumChildren());
    EXPECT_FALSE(FindItem(Tree(), "one.pm").IsOk());
    EXPECT_TRUE(FindItem(Tree(), "two.pm").IsOk());
    // The menu road is used once: a stray second command finds none.
    Menu(CorvaneFrame::ID_MENU_DELETE_ROAD);
    EXPECT_EQ(1u, SizeOf(g_workspace->roads));

    wks_t *other = static_cast<wks_t *>(malloc(96));
    wks_init(other);
    // Read into a separate workspace, so the count comes from the file on disk and not from the
    // frame's workspace.
    ASSERT_TRUE(wks_open_project(other, project.c_str()));
    EXPECT_EQ(1u, SizeOf(other->roads));
    wks_destroy(other);

    // Groups offer no menu.
    frame->ShowTreeItemMenu(FindItem(Tree(), "Road"));
    // "Road" is the group and "roads" the project item, named after roads.qpj; neither adds a
    // menu, so only the two road menus above are counted.
    frame->ShowTreeItemMenu(FindItem(Tree(), "roads"));
    EXPECT_EQ(2u, menus.size());
}

TEST_F(ProjectTest, AnEditedRoadProfileOutlivesOpeningAnotherProject)
{
    DialogAnswerer boxes(wxID_OK);
    const std::string project = dir.file("profile.qpj");
    Run(CorvaneFrame::ID_RIBBON_NEW, project);
    Run(CorvaneFrame::ID_RIBBON_IMPORT_ROAD, WriteRoad("centre.pm", false));
    wks_road_t *road = ItemAt<wks_road_t>(g_workspace->roads, 0);
    ASSERT_NE(nullptr, road);
    ASSERT_EQ(0, road_number_vertical(&road->road));

    // The road's profile as an editor leaves it, with nothing saved yet.
    vertical_element_t start{};
    start.type = VERTICAL_START;
    start.start_chainage = 0.0;
    start.start_elevation = 123.25;
    ASSERT_EQ(0, road_insert_vertical(&road->road, &start, 0));
    vertical_element_t grade{};
    grade.type = VERTICAL_GRADE;
    grade.length = 80.0;
    grade.start_grade = std::atan(0.02);
    ASSERT_EQ(0, road_insert_vertical(&road->road, &grade, 1));
    // The profile is applied to the road in memory only; nothing has been saved.
    road_apply_vertical(&road->road);

    // Switching to another project and back; the check is that the two elements and the start
    // height come back from disk.
    Run(CorvaneFrame::ID_RIBBON_NEW, dir.file("other.qpj"));
    Run(CorvaneFrame::ID_RIBBON_OPEN, project);
    ASSERT_EQ(1u, SizeOf(g_workspace->roads));
    road = ItemAt<wks_road_t>(g_workspace->roads, 0);
    ASSERT_EQ(2, road_number_vertical(&road->road));
    EXPECT_DOUBLE_EQ(123.25, road_vertical(&road->road, 0)->start_elevation);
}

// ---- What the tree and the view show -------------------------------------------------------

TEST_F(ProjectTest, TicksFollowWhatTheViewShowsThroughImportsAndColourChanges)
{
    DialogAnswerer boxes(wxID_OK);
    Run(CorvaneFrame::ID_RIBBON_NEW, dir.file("ticks.qpj"));
    Run(CorvaneFrame::ID_RIBBON_IMPORT_CLOUD, WriteCorridor("a.las", 20000, lasgen::Alignment::straight));
    Run(CorvaneFrame::ID_RIBBON_IMPORT_CLOUD, WriteCorridor("b.las", 20000, lasgen::Alignment::curved));
    // Hiding a.las leaves one cloud in the scene before the road import rebuilds the tree.
    const wxTreeListItem hidden = FindItem(Tree(), "a.las");
    Tree()->CheckItem(hidden, wxCHK_UNCHECKED);
    frame->ApplyTreeItemCheck(hidden);
    ASSERT_EQ(1u, SceneRoot->getNumChildren());

    // An import rebuilds the tree: the hidden cloud stays hidden and unticked.
    Run(CorvaneFrame::ID_RIBBON_IMPORT_ROAD, WriteRoad("centre.pm", false));
    // The hidden cloud keeps an empty box after the rebuild, and its group and the project line
    // are unticked with it.
    const std::vector<std::string> afterImport = {"ticks",           "  Point cloud",        "    a.las",
                                                  "    b.las +",     "  Road +",             "    centre.pm +",
                                                  "  Latitude section +", "  Longitude section +",
                                                  "  Custom section +"};
    EXPECT_EQ(afterImport, TreeLines(Tree()));
    EXPECT_EQ(2u, SceneRoot->getNumChildren());

    // A new colour shows every cloud, and their boxes say so.
    frame->SetColorMode(COLOR_INTENSITY);
    // The colour change shows both clouds again; with the road that makes three children.
    EXPECT_EQ(3u, SceneRoot->getNumChildren());
    const std::vector<std::string> allShown = {"ticks +",         "  Point cloud +",      "    a.las +",
                                               "    b.las +",     "  Road +",             "    centre.pm +",
                                               "  Latitude section +", "  Longitude section +",
                                               "  Custom section +"};
    EXPECT_EQ(allShown, TreeLines(Tree()));
    PumpWithIdleFor(200);
}

namespace {

// Reads the model view back after each frame it draws.
struct ViewCapture : osg::Camera::DrawCallback {
    // After each frame, copies the camera's viewport into image as 8-bit RGB and counts the frame;
    // a camera without a viewport is skipped.
    void operator()(osg::RenderInfo &info) const override
    {
        const osg::Viewport *viewport = info.getCurrentCamera()->getViewport();
        if (!viewport)
            return;
        image->readPixels(int(viewport->x()), int(viewport->y()), int(viewport->width()), int(viewport->height()),
                          GL_RGB, GL_UNSIGNED_BYTE);
        // The frame count lets a test see whether the loop keeps drawing while nothing changes.
        ++frames;
    }
    // The same image is refilled every frame, so it always holds the latest frame drawn.
    osg::ref_ptr<osg::Image> image = new osg::Image;
    // Mutable because the draw callback's operator() is const.
    mutable unsigned frames = 0;
};

// Pixels that are not the black background, and their mean colour.
struct Lit {
    unsigned count = 0;
    double red = 0, green = 0, blue = 0;
    // Eight bins of the green channel, 32 levels each: 0–31 in bin 0, 224–255 in bin 7.
    std::vector<unsigned> greys = std::vector<unsigned>(8, 0); // by eighths of the ramp
};

// Reads three bytes per pixel over s() × t() pixels, the layout readPixels was asked for; an image
// with no data gives an empty result.
Lit LitPixels(const osg::Image &image)
{
    Lit lit;
    if (!image.data())
        return lit;
    const unsigned char *p = image.data();
    const size_t n = size_t(image.s()) * size_t(image.t());
    for (size_t i = 0; i < n; ++i, p += 3) {
        // A pixel whose channels sum to less than 24 counts as background: (7,7,7) sums to 21 and
        // is skipped, (8,8,8) sums to 24 and counts.
        if (p[0] + p[1] + p[2] < 24)
            continue;
        ++lit.count;
        lit.red += p[0];
        lit.green += p[1];
        lit.blue += p[2];
        // Green 100 falls in bin 3 (100/32); the min keeps 255 in bin 7.
        ++lit.greys[std::min(7, p[1] / 32)];
    }
    // The means are taken only when some pixel counted, so an all-black frame divides by nothing.
    if (lit.count) {
        lit.red /= lit.count;
        lit.green /= lit.count;
        lit.blue /= lit.count;
    }
    return lit;
}

} // namespace

TEST_F(ProjectTest, TheViewRedrawsAtOnceAfterAColourChangeWithoutAnyMouseEvent)
{
    DialogAnswerer boxes(wxID_OK);
    Run(CorvaneFrame::ID_RIBBON_NEW, dir.file("redraw.qpj"));
    Run(CorvaneFrame::ID_RIBBON_IMPORT_CLOUD, WriteCorridor("corridor.las", 100000, lasgen::Alignment::curved));
    osg::ref_ptr<ViewCapture> capture = new ViewCapture;
    // The callback runs after each frame of the model view's camera, removed again at the end of
    // the test.
    frame->GetModelViewer()->getCamera()->setFinalDrawCallback(capture.get());
    // Height colours first, paged in until the view stops changing.
    PumpWithIdleFor(1500);
    // The lit pixels once height colours have paged in; there must be more than 500 of them.
    const Lit height = LitPixels(*capture->image);
    ASSERT_GT(height.count, 500u);

    // Nothing changes: the loop draws nothing (no spinning core).
    const unsigned idle = capture->frames;
    PumpWithIdleFor(300);
    EXPECT_LE(capture->frames, idle + 2);

    frame->SetColorMode(COLOR_INTENSITY);
    // Waits until the lit pixels turn grey: their mean red, green and blue agree within 2 levels.
    ASSERT_TRUE(PumpWithIdleUntil(
        [&] {
            const Lit now = LitPixels(*capture->image);
            return now.count > 500 && std::abs(now.red - now.blue) < 2 && std::abs(now.red - now.green) < 2;
        },
        5000))
        << "the view still shows the old colours";
    // Intensity spreads over the grey ramp instead of saturating at white.
    PumpWithIdleFor(500);
    const Lit grey = LitPixels(*capture->image);
    // A bin counts as a band when it holds more than 1/50 of the lit pixels; with 1000 lit pixels,
    // more than 20. At least three bands, and bin 7 under half.
    unsigned bands = 0;
    for (unsigned count : grey.greys)
        bands += count > grey.count / 50 ? 1 : 0;
    EXPECT_GE(bands, 3u) << "grey levels crowd into too few bands";
    EXPECT_LT(grey.greys[7], grey.count / 2) << "most points are white";
    // Removed so the camera stops drawing into this test's capture once the test is over.
    frame->GetModelViewer()->getCamera()->setFinalDrawCallback(nullptr);
}

TEST_F(ProjectTest, TheHomeViewShowsTwoCloudsKilometresApart)
{
    DialogAnswerer boxes(wxID_OK);
    Run(CorvaneFrame::ID_RIBBON_NEW, dir.file("apart.qpj"));
    lasgen::CorridorSpec spec;
    spec.points = 200000;
    spec.length = 120.0;
    std::string error;
    ASSERT_TRUE(lasgen::write_corridor(spec, dir.file("west.las"), &error)) << error;
    // The second corridor starts 30 km further east and uses another seed, so the home view must
    // span both.
    spec.start_east += 30000.0;
    spec.seed = 2;
    ASSERT_TRUE(lasgen::write_corridor(spec, dir.file("east.las"), &error)) << error;
    Run(CorvaneFrame::ID_RIBBON_IMPORT_CLOUD, dir.file("west.las"));
    Run(CorvaneFrame::ID_RIBBON_IMPORT_CLOUD, dir.file("east.las"));

    osg::ref_ptr<ViewCapture> capture = new ViewCapture;
    frame->GetModelViewer()->getCamera()->setFinalDrawCallback(capture.get());
    frame->GetModelViewer()->home();
    PumpWithIdleFor(2000);
    const osg::Image &image = *capture->image;
    ASSERT_GT(image.s(), 0);
    // Both halves of the view hold points of their cloud.
    unsigned left = 0, right = 0;
    // Lit pixels, with the same sum-of-24 threshold as LitPixels, are counted in the left and the
    // right half of the frame.
    for (int y = 0; y < image.t(); ++y)
        for (int x = 0; x < image.s(); ++x) {
            const unsigned char *p = image.data(x, y);
            if (p[0] + p[1] + p[2] >= 24)
                (x < image.s() / 2 ? left : right) += 1;
        }
    // Each cloud is a few pixels across from so far off; what matters is
    // that its coarsest points page in at all.
    EXPECT_GT(left, 0u);
    EXPECT_GT(right, 0u);
    frame->GetModelViewer()->getCamera()->setFinalDrawCallback(nullptr);
}

// ---- Files on disk -------------------------------------------------------------------------

TEST_F(ProjectTest, ADeletedCloudsStoreAndADeletedRoadsFileAreGoneOnceTheProgramCloses)
{
    DialogAnswerer yes(wxID_OK);
    const std::string project = dir.file("cleanup.qpj");
    Run(CorvaneFrame::ID_RIBBON_NEW, project);
    Run(CorvaneFrame::ID_RIBBON_IMPORT_CLOUD, WriteCorridor("gone.las", 20000, lasgen::Alignment::straight));
    Run(CorvaneFrame::ID_RIBBON_IMPORT_CLOUD, WriteCorridor("kept.las", 20000, lasgen::Alignment::straight));
    Run(CorvaneFrame::ID_RIBBON_IMPORT_ROAD, WriteRoad("gone.pm", false));
    Run(CorvaneFrame::ID_RIBBON_IMPORT_ROAD, WriteRoad("kept.pm", false));
    // The project's data folder sits beside the project file, named after it with ".data".
    const std::filesystem::path data = dir.path() / "cleanup.data";
    // The folder's file names, sorted, so only the count before and after close is compared.
    auto files = [&] {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(data))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const size_t before = files().size();
    // At least one file for each of the four objects imported.
    ASSERT_GE(before, 4u);

    frame->ShowTreeItemMenu(FindItem(Tree(), "gone.las"));
    Menu(CorvaneFrame::ID_MENU_DELETE_CLOUD);
    // A cloud deletion is a task; the road command waits for it because commands are refused while
    // a task runs.
    ASSERT_TRUE(PumpWithIdleUntil([this] { return !frame->IsTaskRunning(); }, 60000));
    frame->ShowTreeItemMenu(FindItem(Tree(), "gone.pm"));
    Menu(CorvaneFrame::ID_MENU_DELETE_ROAD);

    // The program closes as a user closes it: the window, then the application.
    frame->Close(true);
    // Lets the close go through before the frame pointer is dropped.
    PumpWithIdleFor(100);
    // Cleared so that the tear-down does not touch the closed window.
    frame = nullptr;
    SceneDestroy();
    SceneInit(); // the fixture's tear-down destroys a scene again
    // Two fewer files once the program has closed: the deleted cloud's and the deleted road's.
    EXPECT_EQ(before - 2, files().size());
    wks_t *reopened = static_cast<wks_t *>(malloc(96));
    wks_init(reopened);
    // A separate workspace reads the saved project: one cloud and one road remain.
    ASSERT_TRUE(wks_open_project(reopened, project.c_str()));
    EXPECT_EQ(1u, SizeOf(reopened->clouds));
    EXPECT_EQ(1u, SizeOf(reopened->roads));
    wks_destroy(reopened);
}

TEST_F(ProjectTest, ACloudWhoseSourcesAreBothGoneIsNamedWhenTheProjectOpens)
{
    DialogAnswerer boxes(wxID_OK);
    const std::string project = dir.file("missing.qpj");
    const std::string las = WriteCorridor("vanished.las", 20000, lasgen::Alignment::straight);
    Run(CorvaneFrame::ID_RIBBON_NEW, project);
    Run(CorvaneFrame::ID_RIBBON_IMPORT_CLOUD, las);
    Run(CorvaneFrame::ID_RIBBON_IMPORT_CLOUD, WriteCorridor("present.las", 20000, lasgen::Alignment::curved));
    // Opening another project closes missing.qpj, so its files can be removed while nothing has
    // them open.
    Run(CorvaneFrame::ID_RIBBON_NEW, dir.file("elsewhere.qpj"));
    std::filesystem::remove(las);
    // With the LAS file gone too, vanished.las has no source left, while present.las still has its
    // LAS file.
    RemoveTileStores(dir.path() / "missing.data");
    // The other cloud's store is rebuilt from its LAS file, which is still there.
    boxes.shown.clear();
    Run(CorvaneFrame::ID_RIBBON_OPEN, project);
    ASSERT_EQ(1u, boxes.shown.size());
    EXPECT_EQ("Warning", boxes.shown[0].title);
    EXPECT_NE(wxNOT_FOUND, boxes.shown[0].message.Find(wxString::FromUTF8(las)));
    // Only the cloud with no source is named; present.las is not in the message.
    EXPECT_EQ(wxNOT_FOUND, boxes.shown[0].message.Find("present.las"));
    ASSERT_EQ(2u, SizeOf(g_workspace->clouds));

    frame->ShowTreeItemProperties(FindItem(Tree(), "vanished.las"));
    // The grid's "Source" row reads "missing" for the cloud that lost both files, and something
    // else for the other.
    EXPECT_EQ("missing", GridValue(frame->GetPropertyGrid(), "Source"));
    frame->ShowTreeItemProperties(FindItem(Tree(), "present.las"));
    EXPECT_NE("missing", GridValue(frame->GetPropertyGrid(), "Source"));
}

// A road whose centre-line file became one no road can have opens from its
// road file in the project, and the user is told why its file was not read.
TEST_F(ProjectTest, ARoadFileThatCannotBeReadAtOpenIsNamedWithTheReason)
{
    DialogAnswerer boxes(wxID_OK);
    const std::string project = dir.file("roads.qpj"), pm = WriteRoad("centre.pm", false);
    Run(CorvaneFrame::ID_RIBBON_NEW, project);
    Run(CorvaneFrame::ID_RIBBON_IMPORT_ROAD, pm);
    ASSERT_EQ(1u, SizeOf(g_workspace->roads));
    Run(CorvaneFrame::ID_RIBBON_NEW, dir.file("elsewhere.qpj"));
    std::ofstream(pm, std::ios::binary | std::ios::trunc) << "NE\n0.0000 1e15 200.0000 10D0F0M\nZ L10\n";
    boxes.shown.clear();
    Run(CorvaneFrame::ID_RIBBON_OPEN, project);
    ASSERT_EQ(1u, boxes.shown.size());
    EXPECT_EQ("Error", boxes.shown[0].title);
    EXPECT_NE(wxNOT_FOUND, boxes.shown[0].message.Find(wxString::FromUTF8(pm))) << boxes.shown[0].message;
    EXPECT_NE(wxNOT_FOUND, boxes.shown[0].message.Find("limit")) << boxes.shown[0].message;
    // The road is still in the project and has more than one horizontal element, more than the
    // rewritten file's single element line.
    ASSERT_EQ(1u, SizeOf(g_workspace->roads));
    EXPECT_GT(road_number_horizon(&ItemAt<wks_road_t>(g_workspace->roads, 0)->road), 1);
}

// The same when the file is read again as the project opens: the project's
// road is kept, and the user learns which file and which line failed.
TEST_F(ProjectTest, ARoadFileRefusedAtOpenForWhatItsLineHoldsIsNamedWithTheWholeReason)
{
    DialogAnswerer boxes(wxID_OK);
    const RefusedLine gbk = HaiDiLineWith(20, GBK, 63);
    const struct {
        const char *name;
        RefusedLine refused;
    } cases[] = {
        {"haidi 3", HaiDiLineWith(61, "\xE4\xB8\xAD", 61)},
        {"haidi 4", HaiDiLineWith(60, "\xF0\x9D\x84\x9E", 60)},
        {"gbk", {gbk.file, gbk.quoted.substr(0, 20) + GBK_SHOWN + " more"}},
    };
    // Each case gets its own project and road file named after it, so the cases share nothing.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string project = dir.file(std::string(c.name) + ".qpj");
        const std::string pm = WriteRoad(std::string(c.name) + ".pm", false);
        Run(CorvaneFrame::ID_RIBBON_NEW, project);
        Run(CorvaneFrame::ID_RIBBON_IMPORT_ROAD, pm);
        ASSERT_EQ(1u, SizeOf(g_workspace->roads));
        Run(CorvaneFrame::ID_RIBBON_NEW, dir.file(std::string(c.name) + " elsewhere.qpj"));
        // The road file is overwritten only after its project was switched away.
        WriteText(std::string(c.name) + ".pm", c.refused.file);
        boxes.shown.clear();
        Run(CorvaneFrame::ID_RIBBON_OPEN, project);
        ASSERT_EQ(1u, boxes.shown.size());
        const wxString shown = boxes.shown[0].message;
        EXPECT_EQ("Error", boxes.shown[0].title);
        EXPECT_NE(wxNOT_FOUND, shown.Find(wxString::FromUTF8(pm))) << shown;
        EXPECT_NE(wxNOT_FOUND, shown.Find(wxString::FromUTF8("line 3 (\"" + c.refused.quoted + "\") is not")))
            << shown;
        ASSERT_EQ(1u, SizeOf(g_workspace->roads));
        EXPECT_GT(road_number_horizon(&ItemAt<wks_road_t>(g_workspace->roads, 0)->road), 1);
    }
}

// A project written by another program may name a cloud by a path in its
// own encoding: the tree and the warning of a missing cloud still name it.
TEST_F(ProjectTest, ACloudWhosePathIsNotUtf8IsNamedInTheTreeAndWhenItGoesMissing)
{
    DialogAnswerer boxes(wxID_OK);
    const std::string project = dir.file("encodings.qpj");
    // The LAS file's name is the GBK bytes followed by ".las".
    const std::string las = WriteCorridor(GBK + ".las", 20000, lasgen::Alignment::straight);
    Run(CorvaneFrame::ID_RIBBON_NEW, project);
    // Imported and saved through the engine directly, with the raw byte path as it is.
    ASSERT_NE(nullptr, wks_import_velmo(g_workspace, las.c_str(), nullptr));
    ASSERT_TRUE(wks_export_project(g_workspace));
    Run(CorvaneFrame::ID_RIBBON_NEW, dir.file("elsewhere.qpj"));
    std::filesystem::remove(las);
    RemoveTileStores(dir.path() / "encodings.data");
    boxes.shown.clear();
    Run(CorvaneFrame::ID_RIBBON_OPEN, project);
    ASSERT_EQ(1u, boxes.shown.size());
    EXPECT_EQ("Warning", boxes.shown[0].title);
    // Both the warning and the tree use the shown form, not the raw bytes.
    EXPECT_NE(wxNOT_FOUND, boxes.shown[0].message.Find(wxString::FromUTF8(GBK_SHOWN + ".las")))
        << boxes.shown[0].message;
    EXPECT_TRUE(FindItem(Tree(), wxString::FromUTF8(GBK_SHOWN + ".las")).IsOk());
}

TEST_F(ProjectTest, AProjectOpenInAnotherProgramIsRefusedWithTheReason)
{
    DialogAnswerer boxes(wxID_OK);
    const std::string project = dir.file("shared.qpj"), other = dir.file("other.qpj");
    Run(CorvaneFrame::ID_RIBBON_NEW, project);
    Run(CorvaneFrame::ID_RIBBON_NEW, other);
    // Another program holds the project's lock: a child that only locks.
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child opens project + "-lock", takes an exclusive flock, reports 'y' or 'n', then sleeps
    // until it is killed.
    if (child == 0) {
        const int fd = open((project + "-lock").c_str(), O_RDONLY | O_CREAT, 0644);
        const char done = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        if (write(ready[1], &done, 1) == 1)
            pause();
        _exit(0);
    }
    char locked = 0;
    // The parent blocks until the child reports, so the opening below is tried while the lock is
    // held.
    ASSERT_EQ(1, read(ready[0], &locked, 1));
    ASSERT_EQ('y', locked);
    boxes.shown.clear();
    Run(CorvaneFrame::ID_RIBBON_OPEN, project);
    // Killed only after the attempt; its descriptors close when it exits, which releases the
    // flock.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    ASSERT_EQ(1u, boxes.shown.size());
    EXPECT_NE(wxNOT_FOUND, boxes.shown[0].message.Find("close it there first")) << boxes.shown[0].message;
    ASSERT_NE(nullptr, g_workspace->project);
    // The refused opening leaves other.qpj open.
    EXPECT_EQ(other, std::string(g_workspace->project->path)) << "the open project stays open";

    boxes.shown.clear();
    // With the lock released, the same project now opens without a box.
    Run(CorvaneFrame::ID_RIBBON_OPEN, project);
    EXPECT_TRUE(boxes.shown.empty());
    ASSERT_NE(nullptr, g_workspace->project);
    EXPECT_EQ(project, std::string(g_workspace->project->path));
}

TEST_F(ProjectTest, ASaveThatFailsAfterADeletionSaysSo)
{
    // Returns early where a small disk cannot be mounted.
    if (!RunWhereASmallDiskMounts())
        return;
    SmallDisk disk(dir.file("disk"));
    ASSERT_TRUE(disk.mounted()) << disk.why();
    DialogAnswerer boxes(wxID_OK);
    // The project and its data folder are made on the small disk, which is later set read-only.
    Run(CorvaneFrame::ID_RIBBON_NEW, dir.file("disk/small.qpj"));
    ASSERT_NE(nullptr, g_workspace->project);
    Run(CorvaneFrame::ID_RIBBON_IMPORT_CLOUD, WriteCorridor("cloud.las", 5000, lasgen::Alignment::straight));
    Run(CorvaneFrame::ID_RIBBON_IMPORT_ROAD, WriteRoad("centre.pm", false));
    ASSERT_EQ(1u, SizeOf(g_workspace->clouds));
    ASSERT_EQ(1u, SizeOf(g_workspace->roads));
    ASSERT_TRUE(boxes.shown.empty()) << boxes.shown[0].message;
    // From here on, saves to the disk fail.
    ASSERT_TRUE(disk.read_only(true));

    // Deleted on the GUI thread, saved at once: the failed save is told.
    frame->ShowTreeItemMenu(FindItem(Tree(), "centre.pm"));
    Menu(CorvaneFrame::ID_MENU_DELETE_ROAD);
    // Two boxes: the delete question first, then the failed save.
    ASSERT_EQ(2u, boxes.shown.size()); // the question, then the failure
    EXPECT_EQ("Error", boxes.shown[1].title);
    EXPECT_NE(wxNOT_FOUND, boxes.shown[1].message.Find("could not be saved")) << boxes.shown[1].message;

    // Deleted and saved by the worker: its finish tells the same.
    boxes.shown.clear();
    frame->ShowTreeItemMenu(FindItem(Tree(), "cloud.las"));
    // The cloud's deletion and save run as a task; the failure reaches both a box and the status
    // panel.
    Menu(CorvaneFrame::ID_MENU_DELETE_CLOUD);
    ASSERT_TRUE(PumpWithIdleUntil([this] { return !frame->IsTaskRunning(); }, 60000));
    ASSERT_EQ(2u, boxes.shown.size());
    EXPECT_EQ("Error", boxes.shown[1].title);
    EXPECT_FALSE(boxes.shown[1].message.empty());
    EXPECT_EQ(boxes.shown[1].message, frame->GetStatusView()->GetProgressLabel());

    // Once the disk takes writes again, closing saves what was pending.
    ASSERT_TRUE(disk.read_only(false));
    boxes.shown.clear();
    frame->Close(true);
    PumpWithIdleFor(100);
    frame = nullptr;
    EXPECT_TRUE(boxes.shown.empty());
    SceneDestroy();
    SceneInit();
    wks_t *reopened = static_cast<wks_t *>(malloc(96));
    wks_init(reopened);
    ASSERT_TRUE(wks_open_project(reopened, dir.file("disk/small.qpj").c_str()));
    // Both deletions were written at close, so the reopened project holds neither cloud nor road.
    EXPECT_EQ(0u, SizeOf(reopened->clouds));
    EXPECT_EQ(0u, SizeOf(reopened->roads));
    wks_destroy(reopened);
}

// Another program writes over a cloud's tile store while the project is
// open.  Whether the view's pager or a section's computation finds it first,
// the surveyor is told once which cloud it is and to reopen the project,
// and the project still saves.
TEST_F(ProjectTest, AStoreChangedOnDiskIsToldOnceByWhicheverReadFindsItFirst)
{
    // Two rounds, differing only in whether the view or a section reads the damaged store first.
    const char *finders[] = {"the view", "a section"};
    for (const char *first : finders) {
        SCOPED_TRACE(first);
        DialogAnswerer boxes(wxID_OK);
        // A separate name for each round, so each has its own LAS file, project and store.
        const std::string name = std::string(first) == "the view" ? "viewed" : "sectioned";
        const std::string las = WriteCorridor(name + ".las", 20000, lasgen::Alignment::straight);
        Run(CorvaneFrame::ID_RIBBON_NEW, dir.file(name + ".qpj"));
        Run(CorvaneFrame::ID_RIBBON_IMPORT_CLOUD, las);
        velmo_t *cloud = ItemAt<velmo_t>(g_workspace->clouds, 0);
        ASSERT_NE(nullptr, cloud);
        section_t *section = AddCrossSection(g_workspace, cloud);
        ASSERT_NE(nullptr, section);
        // Lets the view page from the store before it is changed; boxes from that time are then
        // cleared.
        PumpWithIdleFor(500);
        boxes.shown.clear();

        const std::string store = dir.file(name + ".data/1.tiles");
        std::ofstream(store, std::ios::binary | std::ios::in | std::ios::trunc)
            << std::string(size_t(std::filesystem::file_size(store)), '\0');
        // Makes the section current and waits for its computation, which reads the store.
        auto section_read = [&] {
            frame->SetCurrentSection(section);
            ASSERT_TRUE(PumpWithIdleUntil([this] { return !frame->IsTaskRunning(); }, 20000));
        };
        // Switching between RGB and height colours makes the view redraw and read tiles again.
        auto view_read = [&] { frame->SetColorMode(frame->GetModelColorMode() == COLOR_RGB ? COLOR_HEIGHT : COLOR_RGB); };
        if (std::string(first) == "the view") {
            view_read();
            // The view gets up to 5 s to report first; the section reads afterwards either way.
            PumpWithIdleUntil([&] { return !boxes.shown.empty(); }, 5000);
            section_read();
        } else {
            section_read();
            view_read();
        }
        PumpWithIdleFor(500);
        // One box in all, from whichever read came first.
        ASSERT_EQ(1u, boxes.shown.size());
        EXPECT_EQ("Error", boxes.shown[0].title);
        EXPECT_NE(wxNOT_FOUND, boxes.shown[0].message.Find(wxString::FromUTF8(las))) << boxes.shown[0].message;
        EXPECT_NE(wxNOT_FOUND, boxes.shown[0].message.Find("Reopen the project")) << boxes.shown[0].message;
        // The project still saves after the damage was found.
        EXPECT_NE(0, wks_export_project(g_workspace)) << wks_last_message(g_workspace);
        // Clears the current section before the next round.
        frame->SetCurrentSection(nullptr);
    }
}

// ---- The section shown and its clouds ---------------------------------------------------------

namespace {

// What a section shows and writes, byte for byte: its points (sorted), its
// DXF file and its ground line as a DAT file.
struct SectionFiles {
    // Raw bytes of each, compared whole.
    std::string points, dxf, dat;
};

// Copies each point and sorts by raw bytes with memcmp, so two lists holding the same points match
// whatever order they were computed in. A null list gives an empty string.
std::string SortedPoints(const Array *list)
{
    std::vector<velmo_point_t> points;
    for (size_t i = 0; list && i < array_size(list); ++i) {
        void *item = nullptr;
        array_get_at(list, i, &item);
        points.push_back(*static_cast<const velmo_point_t *>(item));
    }
    std::sort(points.begin(), points.end(),
              [](const velmo_point_t &a, const velmo_point_t &b) { return std::memcmp(&a, &b, sizeof a) < 0; });
    return std::string(reinterpret_cast<const char *>(points.data()), points.size() * sizeof(velmo_point_t));
}

// Points the section view draws.
size_t DrawnSectionPoints()
{
    size_t count = 0;
    for (unsigned i = 0; i < SectionPointsGroup->getNumChildren(); ++i) {
        // asGeode returns null for other nodes, which the inner loop then skips.
        osg::Geode *geode = SectionPointsGroup->getChild(i)->asGeode();
        for (unsigned d = 0; geode && d < geode->getNumDrawables(); ++d) {
            const osg::Geometry *geometry = geode->getDrawable(d)->asGeometry();
            if (geometry && geometry->getNumPrimitiveSets() == 1 &&
                geometry->getPrimitiveSet(0)->getMode() == GL_POINTS && geometry->getVertexArray())
                count += geometry->getVertexArray()->getNumElements();
        }
    }
    return count;
}

} // namespace

// Deleting a cloud while a section is shown, or importing one, leaves the
// section shown, its files and its measuring those of the clouds the project
// holds afterwards: what a project of those clouds alone computes.
TEST_F(ProjectTest, TheShownSectionFollowsTheCloudsDeletedAndImported)
{
    DialogAnswerer boxes(wxID_OK);
    const std::string high = WriteCorridor("high.las", 100000, lasgen::Alignment::straight);
    lasgen::CorridorSpec lower;
    lower.points = 40000;
    lower.length = 80.0;
    lower.seed = 2;
    // The second corridor lies 5 m lower and uses another seed, so both clouds add their own
    // points to the same section.
    lower.centre_height -= 5;
    std::string error;
    const std::string low = dir.file("low.las");
    ASSERT_TRUE(lasgen::write_corridor(lower, low, &error)) << error;
    Run(CorvaneFrame::ID_RIBBON_NEW, dir.file("survey.qpj"));
    Run(CorvaneFrame::ID_RIBBON_IMPORT_CLOUD, high);
    Run(CorvaneFrame::ID_RIBBON_IMPORT_CLOUD, low);
    // section crosses the high cloud and beside crosses the low one; only section is made current.
    section_t *section = AddCrossSection(g_workspace, ItemAt<velmo_t>(g_workspace->clouds, 0));
    section_t *beside = AddCrossSection(g_workspace, ItemAt<velmo_t>(g_workspace->clouds, 1));
    ASSERT_TRUE(section && beside);
    // beside is drawn in the model view without being the current section.
    SceneShowSection(beside);
    frame->UpdateWorkspaceTree();
    frame->SetCurrentSection(section);
    ASSERT_TRUE(PumpWithIdleUntil([this] { return !frame->IsTaskRunning(); }, 20000));

    // A counter that gives each reference project its own file.
    int files = 0;
    // The section as a project of these clouds alone computes and writes it.
    auto reference = [&](const std::vector<std::string> &clouds) {
        // Builds the expected points, DXF and DAT bytes from a workspace holding only the given
        // clouds, the first of them carrying the section.
        SectionFiles expected;
        wks_t *wks = static_cast<wks_t *>(malloc(96));
        wks_init(wks);
        // Each reference project gets a new file name from the counter, so no earlier one is
        // reused.
        EXPECT_NE(0, wks_create_project(wks, 0, dir.file("reference" + std::to_string(++files) + ".qpj").c_str()));
        for (const std::string &las : clouds)
            EXPECT_NE(nullptr, wks_import_velmo(wks, las.c_str(), nullptr));
        // The first listed cloud is high in every call, so this section has the same place as
        // section.
        section_t *alone = AddCrossSection(wks, ItemAt<velmo_t>(wks->clouds, 0));
        EXPECT_NE(0, wks_cal_section(wks, alone, nullptr));
        expected.points = SortedPoints(alone->points);
        const std::string dxf = dir.file("reference.dxf"), dat = dir.file("reference.dat");
        EXPECT_NE(0, section_export_dxf(wks, alone, dxf.c_str(), 0));
        EXPECT_NE(0, section_export_dat(wks, alone, dat.c_str(), 1));
        expected.dxf = read_bytes(dxf);
        expected.dat = read_bytes(dat);
        wks_destroy(wks);
        return expected;
    };
    auto expectShows = [&](const std::vector<std::string> &clouds) {
        const SectionFiles expected = reference(clouds);
        // The point count, from the byte length of the sorted points.
        const size_t count = expected.points.size() / sizeof(velmo_point_t);
        ASSERT_GT(count, 200u);
        ASSERT_EQ(section, frame->GetCurrentSection());
        // On failure, prints the number of points published against the number expected.
        EXPECT_TRUE(expected.points == SortedPoints(ScenePublishedPoints(section)))
            << SizeOf(ScenePublishedPoints(section)) << " points instead of " << count;
        EXPECT_EQ(count, DrawnSectionPoints()) << "points drawn in the section view";
        const std::string dxf = dir.file("shown" + std::to_string(files) + ".dxf");
        // The queued answer is the path ExportSectionFile's dialog returns.
        script->answers.push_back(wxString::FromUTF8(dxf));
        frame->ExportSectionFile();
        EXPECT_TRUE(expected.dxf == read_bytes(dxf)) << "the DXF file of the section shown";
        const std::string dat = dir.file("shown.dat");
        EXPECT_NE(0, section_export_dat(g_workspace, section, dat.c_str(), 1));
        EXPECT_TRUE(expected.dat == read_bytes(dat)) << "its ground line";
        EXPECT_EQ(std::to_string(count), GridValue(frame->GetPropertyGrid(), "Point num"));
        // The traces of the sections drawn in the model view, the one shown
        // and one not, lie at the lowest height of the clouds.
        for (section_t *drawn : {section, beside}) {
            void *group = nullptr;
            // SectionTable maps each section to the group that draws it in the model view.
            ASSERT_EQ(CC_OK, treetable_get(SectionTable, drawn, &group));
            const osg::Geometry *trace =
                static_cast<osg::Group *>(group)->getChild(0)->asGeode()->getDrawable(0)->asGeometry();
            for (const osg::Vec3d &vertex : *dynamic_cast<const osg::Vec3dArray *>(trace->getVertexArray()))
                EXPECT_NEAR(wks_get_base_elevation(g_workspace), vertex.z(), 1e-3) << drawn->name;
        }
    };
    {
        SCOPED_TRACE("both clouds");
        expectShows({high, low});
    }
    {
        SCOPED_TRACE("one deleted");
        // Deleting the low cloud must leave the section showing what high alone gives.
        frame->ShowTreeItemMenu(FindItem(Tree(), "low.las"));
        Menu(CorvaneFrame::ID_MENU_DELETE_CLOUD);
        ASSERT_TRUE(PumpWithIdleUntil([this] { return !frame->IsTaskRunning(); }, 60000));
        expectShows({high});
    }
    {
        SCOPED_TRACE("imported again");
        // Imported again, low must contribute to the section once more.
        Run(CorvaneFrame::ID_RIBBON_IMPORT_CLOUD, low);
        expectShows({high, low});
    }
    {
        SCOPED_TRACE("measured again");
        // The "across" item's pop-up command computes the section again; the result must not
        // change.
        frame->ShowTreeItemMenu(FindItem(Tree(), "across"));
        Menu(CorvaneFrame::ID_MENU_MEASURE_SECTION);
        ASSERT_TRUE(PumpWithIdleUntil([this] { return !frame->IsTaskRunning(); }, 20000));
        expectShows({high, low});
    }
    // The only boxes allowed are the delete question and the export notices.
    for (const DialogAnswerer::Shown &shown : boxes.shown)
        EXPECT_TRUE(shown.message == "Are you sure to delete selected velmo?" || shown.message == "Export file finished.")
            << shown.message;
    frame->SetCurrentSection(nullptr);
}

// The property grid shows what the section holds once a change is through,
// whether the section is still open or was closed while it was computed.
TEST_F(ProjectTest, ThePropertiesShowWhatTheSectionHoldsAfterItsThicknessChanges)
{
    DialogAnswerer boxes(wxID_OK);
    Run(CorvaneFrame::ID_RIBBON_NEW, dir.file("survey.qpj"));
    Run(CorvaneFrame::ID_RIBBON_IMPORT_CLOUD, WriteCorridor("corridor.las", 100000, lasgen::Alignment::straight));
    section_t *section = AddCrossSection(g_workspace, ItemAt<velmo_t>(g_workspace->clouds, 0));
    ASSERT_NE(nullptr, section);
    frame->UpdateWorkspaceTree();
    // Waits up to 20 s for the running task, if any, to finish.
    auto idle = [this] { return PumpWithIdleUntil([this] { return !frame->IsTaskRunning(); }, 20000); };
    struct Case {
        const char *change;
        bool loaded;  // its points computed before the thickness changes
        bool closed;  // closed right after the change, while it is computed
    };
    // Closed before its first computation finishes, closed during a second computation, and left
    // open.
    const Case cases[] = {{"closed while it loads", false, true},
                          {"closed while it is computed again", true, true},
                          {"left open", true, false}};
    // Raised by 0.4 for each case: 1.40, 1.80, 2.20 in the grid's two-decimal form.
    double thickness = 1.0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        // Each case starts closed; closing must leave the section with no points.
        frame->SetCurrentSection(nullptr);
        ASSERT_EQ(0u, SizeOf(section->points));
        frame->SetCurrentSection(section);
        if (c.loaded) {
            ASSERT_TRUE(idle());
        }
        thickness += 0.4;
        // The grid must show the new thickness at once, before any computation ends.
        ASSERT_TRUE(frame->SetSectionOffset(thickness));
        EXPECT_EQ(wxString::Format("%.2f", thickness).ToStdString(), GridValue(frame->GetPropertyGrid(), "Thickness"));
        if (c.closed)
            frame->SetCurrentSection(nullptr);
        ASSERT_TRUE(idle());
        // A closed section gives up its points once the views have drawn.
        ASSERT_TRUE(PumpWithIdleUntil([&] { return !c.closed || SizeOf(ScenePublishedPoints(section)) == 0; }));
        wxPropertyGrid *grid = frame->GetPropertyGrid();
        EXPECT_EQ("across", GridValue(grid, "Name"));
        EXPECT_EQ(wxString::Format("%.2f", thickness).ToStdString(), GridValue(grid, "Thickness"));
        // The grid's point count must equal what the scene publishes: zero when closed, the
        // computed count when open.
        EXPECT_EQ(std::to_string(SizeOf(ScenePublishedPoints(section))), GridValue(grid, "Point num"));
        EXPECT_EQ(c.closed, SizeOf(ScenePublishedPoints(section)) == 0);
    }
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].message;
    frame->SetCurrentSection(nullptr);
}
