/*
 * Matches the circuit's LEDs with the dice and judges whether a run could give light. CheckLinks
 * compares both sides by number and type, then builds the circuit LED list from the element id and
 * position each die keeps. CountUnlinked and FindNetLed read that list, so they reflect the last
 * passed check. Die settings and links can be carried over a rebuild of the blocks by a backup
 * taken before and restored after it.
 */
#include "circuit/OLedLinc.h"

#include "circuit/CurrentPreview.h"
#include "circuit/WText.h"
#include "platform/DieLink.h"

#include <cstdio>

namespace {

int IndexOf(const LedIndexByName &indexOf, const std::u16string &name) { return indexOf ? indexOf(name) : -1; }

bool IsLed(const OContact &c) { return c.kind == circuit_text::DiodeKind && c.led; }

std::u16string Format(const char *format, int a, int b) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return ToU16(buffer);
}

}  // namespace

// Elements of unknown type count in the total but in no tally slot, so tally needs typeCount + 1
// entries and slot 0 stays untouched. An element of type 2 with count 3 adds 3 to the total and to
// tally[2]. After a -1 the elements visited so far keep their new types.
int CountLeds(ONet &net, std::vector<int> &tally, int typeCount, const LedIndexByName &indexOf) {
    int total = 0;
    for (int i = 1; i <= net.NContacts(); ++i) {
        OContact &c = net.Contact(i);
        if (!IsLed(c))
            continue;
        c.ledType = IndexOf(indexOf, c.Text(ContactText::C));
        if (c.ledType > typeCount)
            return -1;
        total += c.count;
        if (c.ledType >= 1)
            tally[static_cast<std::size_t>(c.ledType)] += c.count;
    }
    return total;
}

// The circuit LEDs go too, because their linkedBlock ids refer to the blocks being replaced.
void OLedLinc::MakeBlocks(int n) {
    blocks.assign(static_cast<std::size_t>(n > 0 ? n : 0), OBlockLed());
    netLeds.clear();
}

void OLedLinc::ResetSettings() {
    // A fresh object supplies the values, so the member initializers stay the one place where
    // defaults are set.
    const OLedLinc defaults;
    ChartTime = defaults.ChartTime;
    MaxTime = defaults.MaxTime;
    TimeStep = defaults.TimeStep;
    CurrentSettings = defaults.CurrentSettings;
}

// The backup is left alone, so RestoreBlockSettings can still apply it to blocks added afterwards.
void OLedLinc::FreeBlocks() {
    blocks.clear();
    netLeds.clear();
}

// With byId the position is ignored; otherwise key is an element id and both must match. The first
// match wins.
int OLedLinc::FindBlock(int key, int position, bool byId) const {
    for (int i = 1; i <= Nblock(); ++i) {
        const OBlockLed &b = Block(i);
        if (byId ? b.id == key : (b.N == key && b.C == position))
            return i;
    }
    return -1;
}

int OLedLinc::FindNetLed(int key, int position, bool byBlock) const {
    for (int i = 1; i <= NNetLeds(); ++i) {
        const ONetLed &l = NetLed(i);
        if (byBlock ? l.linkedBlock == key : (l.elementId == key && l.position == position))
            return i;
    }
    return -1;
}

// One die that is on, reversed or unreadable settles the answer as false.
bool OLedLinc::EveryDieOff() const {
    if (CurrentSettings != 0 || blocks.empty())
        return false;
    for (const OBlockLed &block : blocks) {
        CurrentWave wave;
        // A die whose settings cannot be read is the run's to refuse.
        if (!GetParamDouble(block.settings, u"c", wave.c) || !GetParamDouble(block.settings, u"a", wave.a) ||
            !GetParamInt(block.settings, u"type", wave.type))
            return false;
        GetParamBool(block.settings, u"abs", wave.rectifier);
        // A reverse current is no switching off: the solver's check names it.
        if (CurrentWavePeak(wave) > 0 || wave.a < 0 || (wave.type != 0 && wave.c < 0))
            return false;
    }
    return true;
}

// The order decides which message is seen: missing dice first, then broken links, dice switched
// off and last the supply. The link and supply checks apply only in mode 1, the switched-off check
// only in mode 0.
std::u16string OLedLinc::DriveRefusal(const ONet &net, int noSupplyLine) const {
    if (blocks.empty())
        return platform::NoDieRefusal();
    if (CurrentSettings == 1) {
        std::vector<platform::LinkedElement> elements;
        for (int i = 1; i <= net.NContacts(); ++i) {
            const OContact &c = net.Contact(i);
            elements.push_back({c.id, c.kind, c.led, c.count});
        }
        std::vector<platform::DieLinkLine> dice;
        for (const OBlockLed &block : blocks)
            dice.push_back({block.id, block.line, block.N, block.C});
        if (std::u16string refusal = platform::DieLinksRefusal(dice, elements); !refusal.empty())
            return refusal;
    }
    if (EveryDieOff())
        return u"Every LED die is switched off (0 mA): the lamp gives no light and no heat, so there is nothing to "
               u"run. Give a die a current.";
    if (CurrentSettings != 1 || blocks.empty())
        return u"";
    std::vector<std::pair<int, int>> nodes;
    for (int i = 1; i <= net.NContacts(); ++i)
        nodes.emplace_back(net.Contact(i).first, net.Contact(i).second);
    // The free ends come back in the order of nodes, which is element order, hence the index i - 1
    // below.
    const std::vector<std::vector<int>> freeEnds = FreeEnds(net.NNodes(), nodes);
    std::vector<SupplySource> sources;
    for (int i = 1; i <= net.NContacts(); ++i) {
        const OContact &c = net.Contact(i);
        if (c.kind != 5 && c.kind != 6)
            continue;
        // A voltage that is no number reads as 0 V.
        sources.push_back({c.id, c.kind, c.waveform, c.direction, WTextToDouble(c.Text(ContactText::A)),
                           freeEnds[static_cast<std::size_t>(i - 1)], IsBlank(c.Text(ContactText::A))});
    }
    return SupplyRefusal(sources, noSupplyLine);
}

// Counts circuit LEDs, not dice. An LED is unlinked when it names no block, when its block is gone
// or when the block's type now differs.
int OLedLinc::CountUnlinked() const {
    int n = 0;
    for (const ONetLed &l : netLeds) {
        // The test for 0 comes first so that "no link" is never looked up as a block id.
        const int k = l.linkedBlock == 0 ? -1 : FindBlock(l.linkedBlock, 0, true);
        if (k < 0 || Block(k).ledType != l.ledType)
            ++n;
    }
    return n;
}

// Each die becomes one line such as "ID=4;Led=X;N=7;C=2;|c=0;a=350;", with the links before the
// bar and the settings after it.
void OLedLinc::BackupBlockSettings() {
    backup.clear();
    backupLines.clear();
    for (const OBlockLed &b : blocks) {
        backupLines[b.id] = b.line;
        char numbers[64];
        std::snprintf(numbers, sizeof numbers, "N=%i;C=%i;|", b.N, b.C);
        backup.push_back(u"ID=" + ToU16(std::to_string(b.id)) + u";Led=" + b.ledTypeName + u";" + ToU16(numbers) +
                         b.settings);
    }
}

void OLedLinc::RestoreBlockSettings() {
    // The line is a copy because it is cut below; the backup itself stays whole and can be
    // restored again.
    for (std::u16string line : backup) {
        int id = 0;
        if (!GetParamInt(line, u"ID", id))
            continue;
        const int k = FindBlock(id, 0, true);
        if (k < 0)
            continue;
        OBlockLed &b = Block(k);
        // Messages keep naming the file's line of the die.
        if (const auto kept = backupLines.find(id); kept != backupLines.end())
            b.line = kept->second;
        const std::size_t bar = line.rfind(u'|');
        if (bar != std::u16string::npos && bar > 0) {
            b.settings = line.substr(bar + 1);
            // Cutting the settings off keeps the lookups of Led, N and C within the part before
            // the bar.
            line.resize(bar);
        }
        std::u16string led;
        // A die of another LED type takes its old settings but keeps its present N and C.
        // linkedLed is not restored here; CheckLinks derives it.
        if (GetParamValue(line, u"Led", led) && led == b.ledTypeName) {
            GetParamInt(line, u"N", b.N);
            GetParamInt(line, u"C", b.C);
        }
    }
}

// Type numbers on elements and dice are refreshed even when the check fails, while the circuit
// LEDs and links change only after every test has passed.
std::u16string OLedLinc::CheckLinks(ONet &net, const std::vector<std::u16string> &ledTypes,
                                    const LedIndexByName &indexOf) {
    const int t = static_cast<int>(ledTypes.size());
    std::vector<int> e(static_cast<std::size_t>(t) + 1, 0), g(static_cast<std::size_t>(t) + 1, 0);
    const int a = CountLeds(net, e, t, indexOf);
    int b = Nblock();
    for (OBlockLed &block : blocks) {
        block.ledType = IndexOf(indexOf, block.ledTypeName);
        if (block.ledType > t) {
            b = -1;
            break;
        }
        if (block.ledType >= 1)
            ++g[static_cast<std::size_t>(block.ledType)];
    }
    if (a < 0)
        return u"Invalid led index in electric net.";
    if (b < 0)
        return u"Invalid led index in active geometry.";
    // Totals include LEDs of unknown type, which the comparison by type below cannot see.
    if (a != b)
        return Format("Different number of leds in electric net and active geometry: %i and %i.", a, b);
    std::u16string message;
    for (int i = 1; i <= t; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (e[k] != g[k])
            message += u"Different number of led '" + ledTypes[k - 1] + u"' in electric net and active geometry: " +
                       Format("%i and %i.\n", e[k], g[k]);
    }
    if (!message.empty())
        return message;

    netLeds.clear();
    for (OBlockLed &block : blocks)
        block.linkedLed = 0;
    for (int i = 1; i <= net.NContacts(); ++i) {
        const OContact &c = net.Contact(i);
        if (!IsLed(c))
            continue;
        // A single LED has position 0, while an element with count 3 gives three LEDs at positions
        // 1, 2 and 3.
        const int first = c.count < 2 ? 0 : 1, last = c.count < 2 ? 0 : c.count;
        for (int position = first; position <= last; ++position) {
            ONetLed led{c.Text(ContactText::C), c.ledType, c.id, 0, position, i};
            int k = FindBlock(c.id, position, false);
            // A die that names this LED but has another type loses its link, and the LED is listed
            // as unlinked.
            if (k > 0 && Block(k).ledType != led.ledType) {
                Block(k).N = 0;
                Block(k).C = 0;
                k = -1;
            }
            netLeds.push_back(led);
            if (k > 0) {
                netLeds.back().linkedBlock = Block(k).id;
                // Indexes count from 1, so the size after push_back is the index of the LED just
                // added.
                Block(k).linkedLed = NNetLeds();
            }
        }
    }
    return u"";
}
