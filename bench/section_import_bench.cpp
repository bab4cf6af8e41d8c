// section_import_bench: how long the chain and custom-section lists hold the
// program, from reading a file picked by mistake to a list at its limit.
//
//   section_import_bench [--dir PATH] [--rounds N] [--commands ROWS]
//
// First, without windows, it times reading five files as the chain list
// import does: 5,000,000 rows (58 MB, refused at its first row too many),
// 64 MB of lines that are no rows, 64 MB of empty and 64 MB of blank lines,
// and a full list of 100,000 rows.
//
// Then the dialogs, each figure the median of N rounds (default 5) on a
// shown dialog, from the button press to the list drawn: importing a full
// list into an empty one (chain and custom-section lists), generating one,
// adding the last row to a list one short of full, OK's checks of a full
// list and closing the dialog that holds it; each should stay well under a
// second.  Last, once, the main frame's latitude and custom section
// commands on a list of ROWS rows (default 5,000; 0 leaves them out): from
// the dialog's OK to the end of the command (the sections made and the
// project tree rebuilt), the task after it (the sections computed and
// shown, their rows ticked), and the longest the window went without
// handling its events meanwhile; then closing the project that holds them
// all (by creating another).  The project holds a 2 km road and no point
// cloud.  At a full list the commands' time is mostly the toolkit's opening
// of the tree's section groups, which grows with the square of their rows.
// Needs a display (run it under xvfb-run).
#include "AddChainDialog.h"
#include "AddVSectionDialog.h"
#include "ChainListLine.h"
#include "CorvaneFrame.h"
#include "GenChainsDialog.h"
#include "RibbonClick.h"
#include "RoadSectionDialog.h"
#include "SceneManager.h"
#include "SectionText.h"
#include "VSectionDialog.h"
#include "canvas_test_app.h"
#include "fixed_chooser.h"
#include "lasgen.h"
#include "resident_memory.h"
#include "velmo.h"

#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using bench::Print;

const long FULL = SectionText::MAX_ROWS;
// The road the chain lists run along, and the chain spacing that fills a
// list over it.
const double ROAD_LENGTH = 2000.0;
const double CHAIN_SPACING = ROAD_LENGTH / FULL;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Write(const std::string &path, long lines, const std::function<std::string(long)> &line)
{
    std::ofstream out(path, std::ios::binary);
    for (long k = 0; k < lines; ++k)
        out << line(k);
}

void TimeReading(const char *name, const std::string &path)
{
    const Clock::time_point start = Clock::now();
    long rows = 0;
    std::vector<int> unread;
    wxString error;
    const bool read = SectionText::ReadRows(path, SectionText::MAX_ROWS, [&rows](const std::string &text) {
        ChainListLine row;
        const bool parsed = ChainListLine::Parse(text, &row);
        rows += parsed;
        return parsed;
    }, &unread, &error);
    const double seconds = SecondsSince(start);
    std::printf("%s_seconds=%.6g\n%s_read=%d\n%s_rows=%ld\n", name, seconds, name, int(read), name, rows);
    std::fflush(stdout);
}

void TimeReadingFiles(const std::string &dir)
{
    const std::string rows = dir + "/rows.txt", words = dir + "/words.txt", empty = dir + "/empty.txt",
                      blank = dir + "/blank.txt", full = dir + "/full.txt";
    Write(rows, 5000000, [](long k) { return std::to_string(k) + ",12.5\n"; });
    Write(words, (SectionText::MAX_FILE_BYTES - 16) / 16, [](long) { return std::string("chainage;height\n"); });
    Write(empty, SectionText::MAX_FILE_BYTES - 16, [](long) { return std::string("\n"); });
    Write(blank, (SectionText::MAX_FILE_BYTES - 16) / 2, [](long) { return std::string(" \n"); });
    Write(full, SectionText::MAX_ROWS, [](long k) { return std::to_string(k) + ",1\n"; });
    TimeReading("five_million_rows", rows);
    TimeReading("lines_no_rows", words);
    TimeReading("empty_lines", empty);
    TimeReading("blank_lines", blank);
    TimeReading("full_list", full);
    for (const std::string &path : {rows, words, empty, blank, full})
        fs::remove(path);
}

// ---- Driving the dialogs ------------------------------------------------------------

// Answers message boxes OK (Yes for questions) and counts them; other modal
// dialogs get the next scripted answer, or Cancel.
class Answers : public wxModalDialogHook
{
public:
    Answers() { Register(); }
    ~Answers() override { Unregister(); }

    std::deque<std::function<int(wxDialog *)>> next;
    std::vector<wxString> messages;

protected:
    int Enter(wxDialog *dialog) override
    {
        if (auto *box = dynamic_cast<wxMessageDialogBase *>(dialog)) {
            messages.push_back(box->GetMessage());
            return box->GetMessageDialogStyle() & wxYES_NO ? wxID_YES : wxID_OK;
        }
        if (next.empty())
            return wxID_CANCEL;
        const auto answer = std::move(next.front());
        next.pop_front();
        return answer(dialog);
    }
    void Exit(wxDialog *) override {}
};

void Press(wxWindow *parent, long id)
{
    wxWindow *button = parent->FindWindow(id);
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

wxListView *ListOf(RoadSectionDialog *dialog)
{
    return dialog->GetChainList();
}

wxListView *ListOf(VSectionDialog *dialog)
{
    return dialog->GetSectionList();
}

// Runs what the user does on a shown dialog and waits until its list is
// drawn again.
template <class Dialog>
double TimeShown(Dialog *dialog, const std::function<void()> &action)
{
    const Clock::time_point start = Clock::now();
    action();
    ListOf(dialog)->Refresh();
    ListOf(dialog)->Update();
    return SecondsSince(start);
}

template <class Dialog>
void Show(Dialog *dialog)
{
    dialog->Show();
    WaitUntilShown(dialog);
}

// Fills the dialog's list from the file through its Import button.
template <class Dialog>
void Import(Dialog *dialog, long importId, const std::string &path)
{
    FixedChooser chooser(path);
    dialog->SetFileChooser(&chooser);
    Press(dialog, importId);
    dialog->SetFileChooser(nullptr);
}

std::string ChainRow(long k)
{
    char line[64];
    std::snprintf(line, sizeof line, "%.3f,1.5\n", k * CHAIN_SPACING);
    return line;
}

std::string CustomRow(long k)
{
    char line[64];
    std::snprintf(line, sizeof line, "%.3f,%.3f,90\n", 500000.0, 4000000.0 + k * 0.01);
    return line;
}

struct ListFigures {
    std::vector<double> import, add, ok, close;
    long imported = 0, added = 0;
};

// A full list imported into an empty shown dialog, checked as OK checks it,
// and the dialog holding it closed.
template <class Dialog>
void TimeFullList(Dialog *dialog, long importId, const std::string &full, ListFigures *f)
{
    Show(dialog);
    f->import.push_back(TimeShown(dialog, [&] { Import(dialog, importId, full); }));
    f->imported = ListOf(dialog)->GetItemCount();
    const Clock::time_point ok = Clock::now();
    const bool accepted = dialog->AcceptInput() && !dialog->GetRows().empty();
    f->ok.push_back(accepted ? SecondsSince(ok) : -1);
    const Clock::time_point close = Clock::now();
    delete dialog;
    f->close.push_back(SecondsSince(close));
}

// The last row added by hand to a list one short of full; answer fills in
// the Add dialog.
template <class Dialog>
void TimeAddLast(Dialog *dialog, long importId, long addId, const std::string &oneShort, Answers &answers,
                 std::function<int(wxDialog *)> answer, ListFigures *f)
{
    Import(dialog, importId, oneShort);
    Show(dialog);
    answers.next.push_back(std::move(answer));
    f->add.push_back(TimeShown(dialog, [&] { Press(dialog, addId); }));
    f->added = ListOf(dialog)->GetItemCount();
    delete dialog;
}

double TimeGenerate(Answers &answers, long *rows)
{
    auto *dialog = new RoadSectionDialog(nullptr, ROAD_SECTION_LATITUDE);
    Show(dialog);
    answers.next.push_back([](wxDialog *d) {
        auto *gen = static_cast<GenChainsDialog *>(d);
        gen->GetStartField()->SetValue("0");
        gen->GetEndField()->SetValue(wxString::Format("%.0f", ROAD_LENGTH));
        gen->GetSpacingField()->SetValue(wxString::Format("%.3f", CHAIN_SPACING));
        return wxID_OK;
    });
    const double seconds = TimeShown(dialog, [&] { Press(dialog, RoadSectionDialog::ID_BUTTON5); });
    *rows = dialog->GetChainList()->GetItemCount();
    delete dialog;
    return seconds;
}

void PrintList(const std::string &name, const ListFigures &f)
{
    Print(name + "_import_s", Median(f.import));
    Print(name + "_import_rows", double(f.imported));
    Print(name + "_add_last_s", Median(f.add));
    Print(name + "_add_last_rows", double(f.added));
    Print(name + "_ok_check_s", Median(f.ok));
    Print(name + "_close_s", Median(f.close));
}

void TimeDialogs(const std::string &dir, int rounds)
{
    const std::string chains = dir + "/chains.txt", custom = dir + "/custom.txt";
    const std::string chainsShort = dir + "/chains-short.txt", customShort = dir + "/custom-short.txt";
    Write(chains, FULL, ChainRow);
    Write(custom, FULL, CustomRow);
    Write(chainsShort, FULL - 1, ChainRow);
    Write(customShort, FULL - 1, CustomRow);
    Answers answers;
    ListFigures chain, section;
    std::vector<double> generate;
    long generated = 0;
    for (int round = 0; round < rounds; ++round) {
        TimeFullList(new RoadSectionDialog(nullptr, ROAD_SECTION_LATITUDE), RoadSectionDialog::ID_BUTTON1, chains,
                     &chain);
        generate.push_back(TimeGenerate(answers, &generated));
        TimeAddLast(new RoadSectionDialog(nullptr, ROAD_SECTION_LATITUDE), RoadSectionDialog::ID_BUTTON1,
                    RoadSectionDialog::ID_BUTTON3, chainsShort, answers,
                    [](wxDialog *d) {
                        auto *add = static_cast<AddChainDialog *>(d);
                        add->GetFirstField()->SetValue(wxString::Format("%.3f", ROAD_LENGTH));
                        add->GetSecondField()->SetValue("1.5");
                        return wxID_OK;
                    },
                    &chain);
        TimeFullList(new VSectionDialog(nullptr), VSectionDialog::ID_BUTTON2, custom, &section);
        TimeAddLast(new VSectionDialog(nullptr), VSectionDialog::ID_BUTTON2, VSectionDialog::ID_BUTTON1, customShort,
                    answers,
                    [](wxDialog *d) {
                        auto *add = static_cast<AddVSectionDialog *>(d);
                        add->GetCenterXField()->SetValue("500001");
                        add->GetCenterYField()->SetValue("4000000");
                        add->GetAzimuthField()->SetValue("90");
                        return wxID_OK;
                    },
                    &section);
    }
    PrintList("chain", chain);
    Print("chain_generate_s", Median(generate));
    Print("chain_generate_rows", double(generated));
    PrintList("custom", section);
    // A full import says nothing; anything said is a fault of the bench.
    Print("dialog_messages", double(answers.messages.size()));
    for (const wxString &message : answers.messages)
        std::fprintf(stderr, "message: %s\n", message.utf8_str().data());
}

// ---- The frame's commands ------------------------------------------------------------

struct CommandFigures {
    double okToEnd = -1, task = -1, longestHold = 0;
    size_t sections = 0;
};

// Runs a section command whose dialog imports path and is accepted; the
// clock starts when the dialog closes.
CommandFigures TimeCommand(CorvaneFrame *frame, long ribbonId, long importId, const std::string &path, Array *made)
{
    Answers answers;
    Clock::time_point ok = Clock::now();
    answers.next.push_back([&](wxDialog *dialog) {
        bool accepted = false;
        if (auto *road = dynamic_cast<RoadSectionDialog *>(dialog)) {
            Import(road, importId, path);
            accepted = road->AcceptInput();
        } else if (auto *custom = dynamic_cast<VSectionDialog *>(dialog)) {
            Import(custom, importId, path);
            accepted = custom->AcceptInput();
        }
        ok = Clock::now();
        return accepted ? wxID_OK : wxID_CANCEL;
    });
    CommandFigures f;
    ClickRibbonButton(frame->GetRibbonBar(), ribbonId);
    f.okToEnd = SecondsSince(ok);
    const Clock::time_point taskStart = Clock::now();
    Clock::time_point last = taskStart;
    // The pump hands the window all its waiting events at each pass: the
    // longest pass is the longest the window could not redraw.
    PumpEventsUntil([&] {
        const Clock::time_point now = Clock::now();
        f.longestHold = std::max(f.longestHold, std::chrono::duration<double>(now - last).count());
        last = now;
        return !frame->IsTaskRunning();
    }, 3600 * 1000, true);
    f.task = SecondsSince(taskStart);
    f.sections = made ? array_size(made) : 0;
    for (const wxString &message : answers.messages)
        std::fprintf(stderr, "message: %s\n", message.utf8_str().data());
    return f;
}

void PrintCommand(const char *name, const CommandFigures &f)
{
    Print(std::string(name) + "_ok_to_command_end_s", f.okToEnd);
    Print(std::string(name) + "_task_s", f.task);
    Print(std::string(name) + "_longest_hold_during_task_s", f.longestHold);
    Print(std::string(name) + "_sections", double(f.sections));
}

// Closes the project holding the sections by creating another: from the
// click to the new, empty project in the tree.
double TimeProjectClose(CorvaneFrame *frame, const std::string &next)
{
    frame->SetFileChooser(std::make_unique<FixedChooser>(next));
    Answers answers;
    const Clock::time_point start = Clock::now();
    ClickRibbonButton(frame->GetRibbonBar(), CorvaneFrame::ID_RIBBON_NEW);
    PumpEventsUntil([frame] { return !frame->IsTaskRunning(); }, 3600 * 1000, true);
    const double seconds = SecondsSince(start);
    for (const wxString &message : answers.messages)
        std::fprintf(stderr, "message: %s\n", message.utf8_str().data());
    return seconds;
}

void TimeCommands(const std::string &dir, long rows)
{
    const std::string chains = dir + "/command-chains.txt", custom = dir + "/command-custom.txt";
    Write(chains, rows, [rows](long k) { return ChainRow(k * (FULL / rows)); });
    Write(custom, rows, CustomRow);
    Print("command_rows", double(rows));
    auto *frame = new CorvaneFrame(nullptr, wxID_ANY);
    frame->Show();
    WaitUntilShown(frame);
    PumpEventsUntil([frame] { return !frame->IsTaskRunning(); }, 30000, true);
    frame->UpdateWorkspaceTree();
    PrintCommand("latitude_command", TimeCommand(frame, CorvaneFrame::ID_RIBBON_LATITUDE_SECTIONS,
                                                 RoadSectionDialog::ID_BUTTON1, chains,
                                                 g_workspace->latitude_sections));
    PrintCommand("custom_command", TimeCommand(frame, CorvaneFrame::ID_RIBBON_VERTICAL_SECTION,
                                               VSectionDialog::ID_BUTTON2, custom,
                                               g_workspace->custom_sections));
    Print("project_close_s", TimeProjectClose(frame, dir + "/next.qpj"));
    frame->Destroy();
    PumpEventsFor(100);
}

bool MakeProject(const std::string &dir)
{
    lasgen::CorridorSpec spec;
    spec.alignment = lasgen::Alignment::curved;
    spec.length = ROAD_LENGTH;
    const std::string pm = dir + "/centre.pm", project = dir + "/bench.qpj";
    std::string error;
    if (!lasgen::write_centre_line(spec, pm, &error)) {
        std::fprintf(stderr, "section_import_bench: %s\n", error.c_str());
        return false;
    }
    if (!wks_create_project(g_workspace, 0, project.c_str()) || !wks_import_road(g_workspace, pm.c_str(), 0)) {
        std::fprintf(stderr, "section_import_bench: cannot make the project in %s\n", dir.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    std::string dir = (fs::temp_directory_path() / "corvane-import-bench").string();
    int rounds = 5;
    long commandRows = 5000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--dir")
            dir = argv[i + 1];
        else if (arg == "--rounds")
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (arg == "--commands")
            commandRows = std::min(FULL, std::max(0L, std::atol(argv[i + 1])));
        else
            argc = 0;
    }
    if (argc % 2 != 1) {
        std::fprintf(stderr, "usage: section_import_bench [--dir PATH] [--rounds N] [--commands ROWS]\n");
        return 2;
    }
    fs::remove_all(dir);
    fs::create_directories(dir);
    TimeReadingFiles(dir);
    if (!StartToolkit()) {
        std::fprintf(stderr, "section_import_bench: %s\n", ToolkitFailure().c_str());
        return 1;
    }
    wxInitAllImageHandlers();
    SceneInit();
    if (!MakeProject(dir))
        return 1;
    Print("rounds", rounds);
    TimeDialogs(dir, rounds);
    if (commandRows > 0)
        TimeCommands(dir, commandRows);
    SceneDestroy();
    fs::remove_all(dir);
    return 0;
}
