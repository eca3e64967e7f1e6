#include "sweeps.h"

#include "details.h"
#include "outside.h"

namespace {

const std::string News = "Neu seit der letzten Diagnose: ";

std::string Joined(const std::string &Lines, const std::string &Line, const std::string &Between)
{
    return Lines.empty() ? Line : Lines + Between + Line;
}

}  // namespace

namespace {

// The port of `Answers` that was available with the same device as port
// `Port` of `Other`, as an index; -1 when there is none. Without a device
// the COM number alone tells.
int AvailableAt(const TSweepAnswers &Answers, const TSweepAnswers &Other, int Port)
{
    const std::string &Device = Other.Devices[Port];
    if (Answers.Available[Port] && (Device.empty() || Answers.Devices[Port] == Device))
        return Port;  // one device may stand behind two numbers: each keeps its own
    if (Device.empty())
        return -1;
    for (int i = 0; i < 8; i++)
        if (Answers.Available[i] && Answers.Devices[i] == Device)
            return i;
    return -1;
}

// Whether port `Port` became available since `Before`: its device was not,
// or the device still stands behind its number of then as well.
bool Came(const TSweepAnswers &Before, const TSweepAnswers &Now, int Port)
{
    if (!Now.Available[Port])
        return false;
    const int Was = AvailableAt(Before, Now, Port);
    return Was < 0 || (Was != Port && AvailableAt(Now, Before, Was) == Was);
}

}  // namespace

std::string ChangeText(const TSweepAnswers &Before, const TSweepAnswers &Now)
{
    std::string New, Went, Moved;
    for (int i = 0; i < 8; i++) {
        const int Was = AvailableAt(Before, Now, i);
        if (Came(Before, Now, i))
            New = Joined(New, Now.Lines[i], "; ");
        else if (Now.Available[i] && Was != i)
            Moved = Joined(Moved, Now.Lines[i] + " (bisher COM" + std::to_string(Was + 1) + ")", "; ");
        if (Before.Available[i] && AvailableAt(Now, Before, i) < 0)
            Went = Joined(Went, Before.Lines[i], "; ");
    }
    if (New.empty() && Went.empty() && Moved.empty())
        return "Unver\xE4ndert seit der letzten Diagnose";
    std::string Text;
    if (!New.empty())
        Text = News + New;
    if (!Went.empty())
        Text = Text.empty() ? "Seit der letzten Diagnose nicht mehr verf\xFCgbar: " + Went
                            : Text + "; nicht mehr verf\xFCgbar: " + Went;
    if (!Moved.empty())
        Text = Text.empty() ? "Seit der letzten Diagnose mit neuer Nummer: " + Moved
                            : Text + "; mit neuer Nummer: " + Moved;
    return Text;
}

namespace {

// The last two sweeps, kept for the program's run: Reset does not forget them.
TSweepAnswers LastSweep, SweepBefore;
// What each port's hint adds to its line after the last sweep.
std::string LastNotes[8];
bool HaveLastSweep = false, HaveSweepBefore = false;
std::string LastOutside;

}  // namespace

void NoteSweep(const bool Available[8])
{
    SweepBefore = LastSweep;
    HaveSweepBefore = HaveLastSweep;
    for (BYTE Port = 1; Port <= 8; Port++) {
        const TPortFacts Facts = GetPortFacts(Port);
        LastSweep.Available[Port - 1] = Available[Port - 1];
        LastSweep.Lines[Port - 1] = DetailsLine(Port, Available[Port - 1], Facts);
        LastSweep.Devices[Port - 1] = Facts.Device;
        LastNotes[Port - 1] = LookNote(Available[Port - 1], Facts);
    }
    HaveLastSweep = true;
    LastOutside = OutsideText(GetOutsidePorts());
}

std::string PortHint(const BYTE &Port)
{
    if (!HaveLastSweep)
        return "";
    const std::string Line = LastSweep.Lines[Port - 1] + LastNotes[Port - 1];
    if (HaveSweepBefore && Came(SweepBefore, LastSweep, Port - 1))
        return News + Line;
    return Line;
}

std::string SweepHint()
{
    std::string Text;
    if (HaveLastSweep && HaveSweepBefore)
        Text = ChangeText(SweepBefore, LastSweep);
    if (HaveLastSweep && !LastOutside.empty())
        Text = Joined(Text, LastOutside, "\n");
    return Text;
}
