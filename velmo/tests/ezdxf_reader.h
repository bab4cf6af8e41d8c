// Reading the DXF files the library writes with an independent reader:
// ezdxf, run by the system's Python.
#pragma once

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

// Runs the system's Python with ezdxf, an independent DXF reader; empty when
// it is not there.
inline std::string run_python(const std::string &script, const std::string &argument)
{
    if (!std::filesystem::exists("/usr/bin/python3"))
        return "";
    std::string command = "/usr/bin/python3 -c '" + script + "' '" + argument + "' 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "";
    std::string out;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

inline bool have_ezdxf()
{
    return run_python("import ezdxf; print(\"ok\")", "") == "ok\n";
}

// "layer u v" for each point and vertex of the model space, as an
// independent reader reads the numbers, each in its shortest form.
inline std::vector<std::string> ezdxf_coordinates(const std::string &path)
{
    const char *script = R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
for e in doc.modelspace():
    places = [e.dxf.location] if e.dxftype() == "POINT" else [v.dxf.location for v in e.vertices]
    for p in places: print(e.dxf.layer, repr(p.x), repr(p.y))
)";
    std::vector<std::string> lines;
    std::stringstream in(run_python(script, path));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

