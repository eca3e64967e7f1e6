/*
 * Builds one German, Windows-1252 line explaining a port: DetailsLine joins the COM name, the
 * device path (shortened), the route it came via, a reason when the port is not available, and a
 * description of the adapter. The helpers choose their words from Facts.Kind and Facts.Outcome.
 * LookNote gives a separate remark, and Joined puts lines together with a separator.
 */
#include "details.h"

namespace {

const std::string Dash = " \x96 ";  // an en dash, in Windows-1252

// A path too long for one line keeps its start and, above all, its end (the
// device's own name); the middle gives way to an ellipsis.
const std::size_t PathShown = 80;

std::string ShortPath(const std::string &Path)
{
    if (Path.size() <= PathShown)
        return Path;
    const std::size_t Head = PathShown / 3;
    // With PathShown 80, Head is 26: a 100-character path keeps its first 26 characters, one
    // ellipsis byte and its last 53, which is 80 in all.
    return Path.substr(0, Head) + "\x85" + Path.substr(Path.size() - (PathShown - Head - 1));
}

std::string AdapterText(const TPortFacts &Facts)
{
    std::string Text;
    switch (Facts.Kind) {
    case pkUsb:
        for (const std::string &Name : {Facts.Product, Facts.Manufacturer}) {
            if (Name.empty())
                continue;
            if (!Text.empty())
                Text += ", ";
            Text += Name;
        }
        // Vendor and product ids stand in only when neither product nor manufacturer is known; the
        // serial number is added in every USB case.
        if (Text.empty() && !Facts.VendorId.empty())
            Text = "USB-Adapter " + Facts.VendorId + ":" + Facts.ProductId;
        if (Text.empty())
            Text = "USB-Adapter";
        if (!Facts.Serial.empty())
            Text += ", Seriennummer " + Facts.Serial;
        return Text;
    case pkBuiltIn:
        return Facts.Product.empty() ? "eingebaute Schnittstelle" : Facts.Product;
    case pkPseudoTerminal:
        return "Pseudo-Terminal";
    case pkUnknown:
        break;
    }
    // An unknown kind falls back to the product, which may be empty, and then DetailsLine names no
    // adapter.
    return Facts.Product;
}

// The first few holders by name; a port many processes share stays one line.
const std::size_t HoldersNamed = 3;

std::string HoldersText(const TPortFacts &Facts)
{
    if (Facts.Holders.empty())
        return "belegt (von einem anderen Programm)";
    std::string Text = "belegt von ";
    for (std::size_t i = 0; i < Facts.Holders.size() && i < HoldersNamed; ++i) {
        const TPortHolder &Holder = Facts.Holders[i];
        if (i > 0)
            Text += ", ";
        Text += (Holder.Name.empty() ? "Prozess" : Holder.Name) + " (PID " + std::to_string(Holder.Pid) + ")";
    }
    // With five holders, three are named and Others is 2, giving " und 2 weiteren"; with four it
    // is "einem weiteren".
    const std::size_t Others = Facts.Holders.size() > HoldersNamed ? Facts.Holders.size() - HoldersNamed : 0;
    if (Others == 1)
        Text += " und einem weiteren";
    else if (Others > 1)
        Text += " und " + std::to_string(Others) + " weiteren";
    return Text;
}

std::string ReasonText(const TPortFacts &Facts)
{
    switch (Facts.Outcome) {
    case poNoEntry:
        return "Nummer nicht vergeben";
    case poNoPrefix:
        return "kein Zugriff auf die COM-Namen des Wine-Verzeichnisses";
    case poMissing:
        return "Ger\xE4t fehlt";
    case poNotAPort:
        return "kein serieller Anschluss";
    case poConsole:
        return "Systemkonsole, wird nie ge\xF6" "ffnet";
    case poNoHardware:
        return "keine Hardware dahinter (der Kernel legt diesen Namen auch ohne Schnittstelle an)";
    case poInUse:
        return HoldersText(Facts);
    case poNoAccess:
        if (!Facts.Group.empty())
            return "kein Zugriff: Ihr Benutzer ist nicht in der Gruppe \x84" + Facts.Group + "\x93";
        return "kein Zugriff";
    case poLookFailed:
        return "nicht sicher frei: nicht jedes Programm lie\xDF sich pr\xFC" "fen";
    case poNoAnswer:
        return "Pfad antwortet nicht";
    case poLookIncomplete:
        return "nicht gepr\xFC" "ft: die Liste der Terminal-Treiber lie\xDF sich nicht lesen";
    case poNoResources:
        return "nicht gepr\xFC" "ft: kein Thread oder Dateideskriptor frei";
    case poFailed:
        return "l\xE4sst sich nicht \xF6" "ffnen";
    case poOpened:
    case poUnknown:
        break;
    }
    // An opened or unknown outcome, or any value outside the switch, gets the general failure
    // text.
    return "l\xE4sst sich nicht \xF6" "ffnen";
}

}  // namespace

std::string DetailsLine(const std::string &Name, bool Available, const TPortFacts &Facts)
{
    std::string Text = Name;
    if (!Facts.Device.empty())
        Text += (Text.empty() ? "" : " = ") + ShortPath(Facts.Device);
    if (!Facts.Via.empty())
        Text += " (\xFC" "ber " + Facts.Via + ")";
    // The reason appears only for an unavailable port, but the adapter may follow either way.
    if (!Available)
        Text += Dash + ReasonText(Facts);
    std::string Adapter = AdapterText(Facts);
    // What is missing or no port has no adapter to name.
    if (!Adapter.empty() && Facts.Outcome != poNotAPort && Facts.Outcome != poMissing && Facts.Outcome != poNoHardware)
        Text += Dash + Adapter;
    return Text;
}

std::string LookNote(bool Available, const TPortFacts &Facts)
{
    // The remark is made only for an available port whose look missed other users' programs.
    if (Available && Facts.OthersUnseen)
        return Dash + "Programme anderer Benutzer wurden nicht gepr\xFC" "ft";
    return "";
}

std::string DetailsLine(const BYTE &Port, bool Available, const TPortFacts &Facts)
{
    // Port 3 becomes "COM3", so both overloads give the same line.
    return DetailsLine("COM" + std::to_string(Port), Available, Facts);
}

std::string Joined(const std::string &Lines, const std::string &Line, const std::string &Between)
{
    // An empty line leaves Lines as it is; an empty Lines takes Line without a separator, so
    // Joined("a", "b", "; ") gives "a; b" and Joined("", "b", "; ") gives "b".
    if (Line.empty())
        return Lines;
    return Lines.empty() ? Line : Lines + Between + Line;
}
