// Where the designer put each control of the main window (relative to its
// parent), at 96 DPI, for the window tests of either widget set.
#pragma once

struct TDesignedPlace {
    const char *name;
    int left, top, width, height;  // width or height -1: sized by its own text
};

inline constexpr TDesignedPlace DesignedPlaces[] = {
    {"Label20", 299, 53, -1, -1},   {"Image1", 40, 16, 220, 58},     {"Label21", 294, 12, -1, -1},
    {"GroupBox1", 38, 86, 513, 88}, {"Label2", 10, 24, -1, -1},      {"Label10", 11, 50, -1, -1},
    {"GroupBox2", 38, 188, 513, 202}, {"Label11", 7, 24, -1, -1},    {"Label12", 8, 64, -1, -1},
    {"Label13", 9, 39, -1, -1},     {"Label14", 8, 78, -1, -1},      {"Label15", 8, 94, -1, -1},
    {"Label16", 8, 111, -1, -1},    {"Label17", 8, 129, -1, -1},     {"Label18", 10, 154, -1, -1},
    {"Label19", 10, 169, -1, -1},   {"StatusBar1", 0, 408, 742, 19}, {"GroupBox3", 560, 48, 161, 345},
    {"Label1", 12, 30, -1, -1},     {"Label3", 12, 61, -1, -1},      {"Label4", 12, 92, -1, -1},
    {"Label5", 12, 123, -1, -1},    {"Label6", 12, 153, -1, -1},     {"Label7", 12, 184, -1, -1},
    {"Label8", 12, 215, -1, -1},    {"Label9", 12, 246, -1, -1},     {"Edit1", 48, 27, 103, -1},
    {"Edit2", 48, 57, 103, -1},     {"Edit3", 48, 87, 103, -1},      {"Edit4", 48, 120, 103, -1},
    {"Edit5", 48, 150, 103, -1},    {"Edit6", 48, 181, 103, -1},     {"Edit7", 48, 212, 103, -1},
    {"Edit8", 48, 243, 103, -1},    {"Button1", 13, 275, 138, 25},   {"btnReset", 13, 307, 138, 25},
};
