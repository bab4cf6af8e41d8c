// The benchmarks that drive the main frame: their corridor project made in a
// child process (so that the import's memory and threads are not the
// program's) and opened with the ribbon's Open, as a user opens it.
#pragma once

#include "CorvaneFrame.h"
#include "FileChooser.h"
#include "RibbonClick.h"
#include "SceneManager.h"
#include "canvas_test_app.h"
#include "section_corridor_project.h"

#include <osgDB/Registry>

#include <wx/image.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace bench {

// The corridor of points in dir, its road and a project at path holding
// `sections` latitude sections, computed and saved; false when it could not
// be made.
inline bool MakeProjectInChild(const std::string &dir, uint64_t points, int sections, const std::string &project)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child > 0) {
        int status = 0;
        return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    std::string error;
    const bool made = MakeSectionProject(dir, points, sections, project, &error);
    if (!made)
        std::fprintf(stderr, "%s\n", error.c_str());
    _exit(made ? 0 : 1);
}

// Answers the Open command's file dialog with the project.
class ProjectChooser : public FileChooser
{
public:
    explicit ProjectChooser(std::string project) : m_project(std::move(project)) {}

protected:
    bool AskPath(wxWindow *, const wxString &, const wxString &, long, wxString *path) override
    {
        *path = wxString::FromUTF8(m_project);
        return true;
    }

private:
    std::string m_project;
};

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
    if (!std::filesystem::exists(*project) && !MakeProjectInChild(dir, points, sections, *project)) {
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
    frame->SetFileChooser(std::make_unique<ProjectChooser>(project));
    ClickRibbonButton(frame->GetRibbonBar(), CorvaneFrame::ID_RIBBON_OPEN);
    Settle(frame);
    if (g_workspace && int(array_size(g_workspace->latitude_sections)) == sections)
        return true;
    std::fprintf(stderr, "%s: cannot open %s\n", program, project.c_str());
    return false;
}

} // namespace bench
