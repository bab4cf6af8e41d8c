// The benchmarks that drive the main frame: their corridor project made in a
// child process (so that the import's memory and threads are not the
// program's) and opened with the ribbon's Open, as a user opens it.
#pragma once

#include "CorvaneFrame.h"
#include "RibbonClick.h"
#include "SceneManager.h"
#include "canvas_test_app.h"
#include "fixed_chooser.h"
#include "section_corridor_project.h"

#include <osgDB/Registry>

#include <wx/image.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace bench {

// Waits for the running task, then lets both views draw.
inline void Settle(CorvaneFrame *frame)
{
    PumpEventsUntil([frame] { return !frame->IsTaskRunning(); }, 600 * 1000, true);
    PumpEventsUntil([] { return false; }, 20, true);
}

// The toolkit started, the tile reader found in the build tree, and the
// project of a corridor of `points` points with `sections` sections in dir,
// made unless it is there; its path in *project.  False, said on the
// standard error under the program's name, when one of them fails.
inline bool StartWithProject(const char *program, const std::string &dir, uint64_t points, int sections,
                             std::string *project)
{
    if (!StartToolkit()) {
        std::fprintf(stderr, "%s: %s\n", program, ToolkitFailure().c_str());
        return false;
    }
    wxInitAllImageHandlers();
    osgDB::Registry::instance()->getLibraryFilePathList().push_front(CORVANE_PLUGIN_LIBRARY_DIR);
    std::filesystem::create_directories(dir);
    *project = dir + "/session-" + std::to_string(points) + "-" + std::to_string(sections) + ".qpj";
    if (!std::filesystem::exists(*project) && !MakeSectionProjectApart(program, dir, points, sections, *project)) {
        std::fprintf(stderr, "%s: cannot make the project in %s\n", program, dir.c_str());
        return false;
    }
    SceneInit();
    return true;
}

// Shows the frame as a maximised window on the 1600x1000 screen, opens the
// project with the ribbon's Open and waits for its contents; false, said as
// above, when the workspace does not hold `sections` latitude sections then.
inline bool ShowWithProject(const char *program, CorvaneFrame *frame, const std::string &project, int sections)
{
    frame->SetSize(1600, 1000);
    frame->Show();
    WaitUntilShown(frame);
    Settle(frame);
    frame->SetFileChooser(std::make_unique<FixedChooser>(project));
    ClickRibbonButton(frame->GetRibbonBar(), CorvaneFrame::ID_RIBBON_OPEN);
    Settle(frame);
    if (g_workspace && int(array_size(g_workspace->latitude_sections)) == sections)
        return true;
    std::fprintf(stderr, "%s: cannot open %s\n", program, project.c_str());
    return false;
}

} // namespace bench
