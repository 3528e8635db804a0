/*
 * Moves chosen phosphors from a set read out of a file into the destination set. LoadImportSource
 * fills the source and sizes the tick and namesake lists to match it, so one index serves all
 * three until the next load. Import then asks about name clashes before it copies anything, which
 * keeps a refused import free of side effects.
 */
#include "phosphor/module/Importlums.h"

#include "phosphor/model/PhosphorList.h"
#include "phosphor/module/Formeditparam.h"
#include "phosphor/services/Binders.h"
#include "phosphor/services/Module.h"
#include "phosphor/services/Sectext.h"

TPhosphorImport::TPhosphorImport(TPhosphorList &sourceSet, TPhosphorList &destinationSet, int *changeCounter)
    : source(sourceSet), destination(destinationSet), changes(changeCounter) {}

bool TPhosphorImport::LoadImportSource(const char16_t *file, const char16_t *section) {
    ticked.clear();
    namesakes.clear();
    const int f = SectextOpen(file ? file : u"", u"r");
    bool ok = false;
    if (f > 0) {
        ok = source.Read(f, section ? section : u"");
        SectextClose(f);
    } else {
        ReportMessage("ER", u"#ER_FOF", file ? file : u"", u"");
    }
    // Drops whatever a failed read had already added, so that Count() becomes 0 below.
    if (!ok)
        source.Clear();
    ticked.assign(static_cast<std::size_t>(source.Count()), false);
    namesakes.assign(static_cast<std::size_t>(source.Count()), -1);
    return ok;
}

std::u16string TPhosphorImport::SourceName(int i) const {
    return i >= 0 && i < source.Count() ? source.Item(i).Name.Str() : u"";
}

void TPhosphorImport::SetTicked(int i, bool tick) {
    if (i >= 0 && i < Count())
        ticked[static_cast<std::size_t>(i)] = tick;
}

void TPhosphorImport::SelectAll() { ticked.assign(ticked.size(), true); }

std::u16string TPhosphorImport::NamesakeQuestion() {
    std::u16string names;
    for (int i = 0; i < Count(); ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        // A negative index means no namesake. Unticked entries are reset as well, so an index from
        // an earlier call with other ticks cannot linger.
        namesakes[k] = ticked[k] ? destination.IndexOf(source.Item(i).Name.Text()) : -1;
        if (namesakes[k] < 0)
            continue;
        if (!names.empty())
            names += u", ";
        names += source.Item(i).Name.Str();
    }
    if (names.empty())
        return u"";
    return u"Destination set already contains Phosphors:\n" + names + u".\nAfter import all will be replaced.";
}

bool TPhosphorImport::Import(const Question &ask) {
    skipped.clear();
    const std::u16string question = NamesakeQuestion();
    // An empty callback counts as a "no". Without a clash nothing is asked and the import goes on.
    if (!question.empty() && (!ask || ask(question) < 0))
        return false;
    for (int i = 0; i < Count(); ++i) {
        if (!ticked[static_cast<std::size_t>(i)])
            continue;
        const TPhosphor &from = source.Item(i);
        // CheckItemName answers with a text when it refuses a name. This comes before the lookup
        // because Add() would otherwise leave an unwanted new entry in the destination.
        if (!CheckItemName(from.Name.Str()).empty()) {
            if (!skipped.empty())
                skipped += u", ";
            skipped += from.Name.Str();
            continue;
        }
        // Looked up again: two source phosphors of one name must not both be appended.
        const int target = destination.IndexOf(from.Name.Text());
        TPhosphor &to = target >= 0 ? destination.Item(target) : destination.Add();
        to.CopyFrom(from);
    }
    // Counted once per completed import, not per phosphor; the counter is optional.
    if (changes)
        ++*changes;
    return true;
}

int TPhosphorImport::AskWithDialog(const std::u16string &message) {
    return ModuleDialogLib().YesNoExclamation(message.c_str(), u"Phosphor");
}
