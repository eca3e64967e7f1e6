// The places of result_fields.txt, for the programs that take the fields'
// colours from the screen.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

struct TDesignedPoint {
    int X = 0;
    int Y = 0;
};

struct TResultFields {
    TDesignedPoint Window;               // the client area's top-left corner on the screen
    std::vector<TDesignedPoint> Fields;  // COM1 to COM8, in the client area
};

inline TResultFields ReadResultFields(const std::string &Path)
{
    std::ifstream table(Path);
    TResultFields places;
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream row(line);
        std::string name;
        TDesignedPoint point;
        if (!(row >> name) || name[0] == '#' || !(row >> point.X >> point.Y))
            continue;
        if (name == "window")
            places.Window = point;
        else
            places.Fields.push_back(point);
    }
    if (places.Fields.size() != 8)
        throw std::runtime_error(Path + " does not hold the places of the eight result fields");
    return places;
}
