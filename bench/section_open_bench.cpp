// section_open_bench: where the time goes when a section is opened in the
// section view, driven through the main frame as the tree's Measure opens
// one, in the toolkit's own event loop as in the program.
//
//   section_open_bench [--points N] [--sections S] [--sizes A,B,...] [--opens K] [--dir PATH]
//
// Makes (or reuses, in PATH) a project of a corridor of N points (default
// 20 M) with S latitude sections (default 1,000), opens it with the ribbon's
// Open and lets the model view page the cloud in.  For each section size
// (default 40,000 and 200,000 points; two sections get the thickness that
// gives about that many) it opens the two in turn K times each (default 5),
// each open timed from the Measure command to the end of the section view's
// first frame with the points, and prints the median of each phase:
//
//   open_call_ms            the command, up to where the worker's task runs
//   task_wait_ms            the task's sleep at its start (100 ms, not timed)
//   task_engine_ms          the rest of the task: the engine's computation
//   finish_delivery_ms      from the task's end to the window taking its event
//   finish_handler_ms       the window's handling of the task's end
//   to_frame_ms             from there to the start of the section view's frame
//   model_frame_in_pass_ms  the model view's frame drawn first in that pass
//                           (the section's points in red over the cloud)
//   first_frame_ms          the section view's frame: the points drawn, swapped
//   total_ms                the whole open
//   rest_ms                 total less the wait, the engine and the drawing of
//                           both views' frames in the pass that shows the points
//   rest_with_model_frame_ms  the same with the model view's frame counted in
//
// then, one by one on the open section, what the window does with it: the
// scene's arrays of its points (points_ms), its red points in the model view
// (overlay_ms), its lines (lines_ms), the properties (properties_ms), the
// camera's fit (camera_fit_ms), the model view's change to the top view
// (model_view_mode_ms), the engine computing the other section alone
// (engine_alone_ms), and a frame of each view drawn again with nothing
// changed: the section view (section_redraw_ms) and the model view with
// and without the red points (model_redraw_ms,
// model_redraw_without_overlay_ms): the drawing itself.  Needs a display
// (xvfb-run).
#include "frame_project.h"
#include "OSGCanvas.h"
#include "OrthoManipulator.h"
#include "GraphicsWindowWX.h"
#include "TaskThreadEvent.h"
#include "TreeData.h"
#include "resident_memory.h"

#include <osgGA/GUIEventHandler>

#include <wx/evtloop.h>
#include <wx/timer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using bench::Print;

// The task sleeps this long at its start before it computes.
const double TASK_WAIT_MS = 100.0;

struct Options {
    uint64_t points = 20000000;
    int sections = 1000;
    std::vector<double> sizes = {40000, 200000};
    int opens = 5;
    std::string dir = (fs::temp_directory_path() / "corvane-open-bench").string();
};

bool Parse(int argc, char **argv, Options *o)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--points") {
            o->points = std::strtoull(argv[i + 1], nullptr, 10);
        } else if (arg == "--sections") {
            o->sections = std::atoi(argv[i + 1]);
        } else if (arg == "--opens") {
            o->opens = std::atoi(argv[i + 1]);
        } else if (arg == "--dir") {
            o->dir = argv[i + 1];
        } else if (arg == "--sizes") {
            o->sizes.clear();
            std::stringstream list(argv[i + 1]);
            for (std::string size; std::getline(list, size, ',');)
                o->sizes.push_back(std::atof(size.c_str()));
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && o->points > 0 && o->sections > 1 && o->opens > 0 && !o->sizes.empty();
}

double MsOf(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}

double NowMs()
{
    return MsOf(Clock::now());
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The frames of one view: when the one being drawn started (its event
// traversal), and the last one drawn, from its start to the end of its swap.
struct ViewFrames {
    double start = 0;
    double lastStart = 0, lastEnd = 0;
    int drawn = 0;
    // Ends the running loop after the next swap.
    bool exitAfterSwap = false;
    double LastMs() const { return lastEnd - lastStart; }
};

ViewFrames g_sectionFrames, g_modelFrames;

// The moments of one open, in ms of the steady clock.
struct OpenTimes {
    double call = 0, callEnd = 0;
    std::atomic<double> startQueued{0}, finishQueued{0};
    double finishBegin = 0, finishEnd = 0;
    // The section view's first frame after the task's end, and the model
    // view's frame drawn in the same pass before it.
    double frameStart = 0, frameEnd = 0;
    double modelFrameInPass = 0;
    // The model view's frames while the section opened.
    double modelFrames = 0;
    bool watching = false;

    void Reset()
    {
        call = callEnd = finishBegin = finishEnd = frameStart = frameEnd = modelFrameInPass = modelFrames = 0;
        startQueued = 0;
        finishQueued = 0;
        watching = false;
    }
};

OpenTimes g_open;

// The frame as the program makes it, with the moments its task's events are
// queued (on the worker) and handled (on the GUI thread) noted.
class TimedFrame : public CorvaneFrame
{
public:
    TimedFrame() : CorvaneFrame(nullptr, wxID_ANY) {}

    void QueueEvent(wxEvent *event) override
    {
        if (g_open.watching && event->GetEventType() == EVT_TASK_START)
            g_open.startQueued = NowMs();
        else if (g_open.watching && event->GetEventType() == EVT_TASK_FINISH)
            g_open.finishQueued = NowMs();
        CorvaneFrame::QueueEvent(event);
    }

    bool ProcessEvent(wxEvent &event) override
    {
        if (!g_open.watching || event.GetEventType() != EVT_TASK_FINISH)
            return CorvaneFrame::ProcessEvent(event);
        g_open.finishBegin = NowMs();
        const bool handled = CorvaneFrame::ProcessEvent(event);
        g_open.finishEnd = NowMs();
        return handled;
    }
};

struct FrameStart : osgGA::GUIEventHandler {
    explicit FrameStart(ViewFrames *frames) : frames(frames) {}
    bool handle(const osgGA::GUIEventAdapter &event, osgGA::GUIActionAdapter &) override
    {
        if (event.getEventType() == osgGA::GUIEventAdapter::FRAME)
            frames->start = NowMs();
        return false;
    }
    ViewFrames *frames;
};

struct TimedSwap : osg::GraphicsContext::SwapCallback {
    TimedSwap(ViewFrames *frames, void (*drawn)(const ViewFrames &)) : frames(frames), drawn(drawn) {}
    void swapBuffersImplementation(osg::GraphicsContext *context) override
    {
        context->swapBuffersImplementation();
        frames->lastStart = frames->start;
        frames->lastEnd = NowMs();
        ++frames->drawn;
        drawn(*frames);
        wxEventLoopBase *loop = wxEventLoopBase::GetActive();
        if (frames->exitAfterSwap && loop)
            loop->ScheduleExit();
    }
    ViewFrames *frames;
    void (*drawn)(const ViewFrames &);
};

// The section view's first frame after the task's end closes the open.
void SectionFrameDrawn(const ViewFrames &frames)
{
    if (!g_open.watching || g_open.finishEnd == 0 || g_open.frameEnd != 0)
        return;
    g_open.frameStart = frames.lastStart;
    g_open.frameEnd = frames.lastEnd;
    if (wxEventLoopBase *loop = wxEventLoopBase::GetActive())
        loop->ScheduleExit();
}

void ModelFrameDrawn(const ViewFrames &frames)
{
    if (!g_open.watching || g_open.frameEnd != 0)
        return;
    g_open.modelFrames += frames.lastEnd - std::max(frames.lastStart, g_open.call);
    if (g_open.finishEnd != 0)
        g_open.modelFrameInPass = frames.LastMs();
}

void WatchViews(CorvaneFrame *frame)
{
    frame->GetSectionViewer()->addEventHandler(new FrameStart(&g_sectionFrames));
    frame->GetModelViewer()->addEventHandler(new FrameStart(&g_modelFrames));
    frame->GetSectionCanvas()->GetGraphicsWindow()->setSwapCallback(new TimedSwap(&g_sectionFrames, SectionFrameDrawn));
    frame->GetModelCanvas()->GetGraphicsWindow()->setSwapCallback(new TimedSwap(&g_modelFrames, ModelFrameDrawn));
}

// Runs the toolkit's main loop (as the program does) with first called in
// it, until something in the loop ends it or the time is up.
void RunLoop(const std::function<void()> &first, int milliseconds)
{
    wxGUIEventLoop loop;
    wxEventLoopActivator activator(&loop);
    wxTimer limit;
    limit.Bind(wxEVT_TIMER, [&loop](wxTimerEvent &) { loop.ScheduleExit(); });
    limit.StartOnce(milliseconds);
    wxTheApp->CallAfter(first);
    loop.Run();
}

void RunFor(int milliseconds)
{
    RunLoop([] {}, milliseconds);
}

// One more frame of a view with nothing changed: what drawing it costs.
double Redraw(osgViewer::Viewer *viewer, ViewFrames *frames)
{
    frames->exitAfterSwap = true;
    RunLoop([viewer] { viewer->requestRedraw(); }, 5000);
    frames->exitAfterSwap = false;
    return frames->LastMs();
}

// Thickness of the sections that gives about `points` points, from what one
// metre holds.
double ThicknessFor(section_t *section, double points)
{
    const double metre[2] = {-0.5, 0.5};
    wks_modify_section_offset(g_workspace, section, metre);
    wks_cal_section(g_workspace, section, nullptr);
    const double perMetre = double(array_size(section->points));
    return perMetre > 0 ? points / perMetre : 1.0;
}

double TimeMs(const std::function<void()> &work)
{
    const double start = NowMs();
    work();
    return NowMs() - start;
}

using Figures = std::map<std::string, std::vector<double>>;

// The section's row in the workspace tree.
wxTreeListItem RowOf(wxTreeListCtrl *tree, const section_t *section)
{
    for (wxTreeListItem item = tree->GetFirstItem(); item.IsOk(); item = tree->GetNextItem(item)) {
        const auto *data = dynamic_cast<TreeData *>(tree->GetItemData(item));
        if (data && data->GetSection() == section)
            return item;
    }
    return wxTreeListItem();
}

// Measure chosen on the section's row, as a user opens it: the row
// selected, its pop-up menu, the command.
void OpenFromTree(CorvaneFrame *frame, section_t *section)
{
    wxTreeListCtrl *tree = frame->GetWorkspaceTree();
    const wxTreeListItem row = RowOf(tree, section);
    tree->Select(row);
    frame->ShowTreeItemMenu(row);
}

// One open through the frame, timed; false when it did not reach the screen.
bool TimeOpen(CorvaneFrame *frame, section_t *section, Figures *figures)
{
    g_open.Reset();
    g_open.watching = true;
    RunLoop(
        [frame, section] {
            g_open.call = NowMs();
            OpenFromTree(frame, section);
            g_open.callEnd = NowMs();
        },
        30000);
    g_open.watching = false;
    if (g_open.frameEnd == 0 || g_open.finishQueued == 0)
        return false;
    const double engine = g_open.finishQueued - g_open.startQueued - TASK_WAIT_MS;
    const double total = g_open.frameEnd - g_open.call;
    const double firstFrame = g_open.frameEnd - g_open.frameStart;
    const double drawn = firstFrame + g_open.modelFrameInPass;
    Figures &f = *figures;
    f["section_points"].push_back(double(array_size(ScenePublishedPoints(section))));
    f["open_call_ms"].push_back(g_open.callEnd - g_open.call);
    f["task_wait_ms"].push_back(TASK_WAIT_MS);
    f["task_engine_ms"].push_back(engine);
    f["finish_delivery_ms"].push_back(g_open.finishBegin - g_open.finishQueued);
    f["finish_handler_ms"].push_back(g_open.finishEnd - g_open.finishBegin);
    f["to_frame_ms"].push_back(g_open.frameStart - g_open.finishEnd);
    f["first_frame_ms"].push_back(firstFrame);
    f["model_frame_in_pass_ms"].push_back(g_open.modelFrameInPass);
    f["model_frames_ms"].push_back(g_open.modelFrames);
    f["total_ms"].push_back(total);
    f["rest_ms"].push_back(total - TASK_WAIT_MS - engine - drawn);
    f["rest_with_model_frame_ms"].push_back(total - TASK_WAIT_MS - engine - firstFrame);
    return true;
}

// What the window does with an open section, call by call, on the section
// shown now; other is a section not shown.
void TimeReplay(CorvaneFrame *frame, section_t *section, section_t *other, Figures *figures)
{
    Figures &f = *figures;
    f["engine_alone_ms"].push_back(TimeMs([&] { wks_cal_section(g_workspace, other, nullptr); }));
    wks_release_section_points(g_workspace, section);
    const ClassificationColorTable &colours = frame->GetClassificationColorTable();
    const float size = frame->GetPointSize();
    f["points_ms"].push_back(TimeMs([&] {
        SceneShowSectionPoints(section, frame->GetSectionColorMode(), size, colours.visible, colours.colors);
    }));
    f["overlay_ms"].push_back(TimeMs([&] {
        SceneShowSectionOverlay(section, false);
        SceneShowSectionOverlay(section, true);
    }));
    f["lines_ms"].push_back(TimeMs([&] {
        SceneHideSection(section);
        SceneShowSection(section);
        SceneShowSectionLineBlue(section, size);
        SceneShowSectionLineRed(section, size);
    }));
    f["properties_ms"].push_back(TimeMs([&] { frame->ShowProperties(nullptr, nullptr, section); }));
    osgViewer::Viewer *viewer = frame->GetSectionViewer();
    f["camera_fit_ms"].push_back(TimeMs([&] {
        viewer->setCameraManipulator(new OrthoManipulator(viewer->getCamera()), true);
        viewer->home();
    }));
    frame->SetModelViewMode(VIEW_3D);
    f["model_view_mode_ms"].push_back(TimeMs([&] { frame->SetModelViewMode(VIEW_FRONT); }));
    RunFor(100);
    f["section_redraw_ms"].push_back(Redraw(viewer, &g_sectionFrames));
    f["model_redraw_ms"].push_back(Redraw(frame->GetModelViewer(), &g_modelFrames));
    SceneShowSectionOverlay(section, false);
    f["model_redraw_without_overlay_ms"].push_back(Redraw(frame->GetModelViewer(), &g_modelFrames));
    SceneShowSectionOverlay(section, true);
}

void PrintFigures(const std::string &prefix, const Figures &figures)
{
    for (const auto &figure : figures)
        Print(prefix + figure.first, Median(figure.second));
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    if (!Parse(argc, argv, &o)) {
        std::fprintf(stderr, "usage: section_open_bench [--points N] [--sections S] [--sizes A,B,...] [--opens K] "
                             "[--dir PATH]\n");
        return 2;
    }
    std::string project;
    if (!bench::StartWithProject("section_open_bench", o.dir, o.points, o.sections, &project))
        return 1;
    auto *frame = new TimedFrame;
    if (!bench::ShowWithProject("section_open_bench", frame, project, o.sections))
        return 1;
    WatchViews(frame);
    frame->SetMenuPopup([frame](wxMenu &) {
        wxCommandEvent measure(wxEVT_MENU, CorvaneFrame::ID_MENU_MEASURE_SECTION);
        frame->ProcessWindowEvent(measure);
    });
    // The model view pages the cloud in meanwhile.
    RunFor(5000);
    Print("points", double(o.points));
    Print("sections", o.sections);

    for (size_t s = 0; s < o.sizes.size(); ++s) {
        const double wanted = o.sizes[s];
        // Two sections of this size opened in turn, so that each open
        // computes its points afresh as a step to the next section does.
        const size_t first = size_t(o.sections) / 4 + 2 * s, second = first + 1;
        section_t *pair[2] = {bench::LatitudeSection(g_workspace, first), bench::LatitudeSection(g_workspace, second)};
        frame->SetCurrentSection(nullptr);
        const double thickness = ThicknessFor(pair[0], wanted);
        const double range[2] = {-thickness / 2, thickness / 2};
        for (section_t *section : pair)
            wks_modify_section_offset(g_workspace, section, range);
        wks_release_section_points(g_workspace, nullptr);
        const std::string prefix = "size_" + std::to_string(int(wanted)) + "_";
        Print(prefix + "thickness_m", thickness);
        Figures figures;
        for (int run = -1; run < o.opens * 2; ++run) {
            section_t *section = pair[(run + 2) % 2];
            Figures timed;
            if (!TimeOpen(frame, section, &timed)) {
                std::fprintf(stderr, "section_open_bench: a section did not open\n");
                return 1;
            }
            RunFor(200);
            TimeReplay(frame, section, pair[(run + 3) % 2], &timed);
            RunFor(200);
            // The first open of a size warms up.
            if (run >= 0)
                for (auto &figure : timed)
                    figures[figure.first].push_back(figure.second.front());
        }
        PrintFigures(prefix, figures);
    }

    frame->Destroy();
    PumpEventsFor(100);
    SceneDestroy();
    wxEntryCleanup();
    return 0;
}
