/*
 * Trims and checks names typed for phosphors and conversion media. The two checks against a set
 * run the general name check first and then search the set they are given for a duplicate, so the
 * caller gets one message at a time. The checks judge the text exactly as passed: trimming is a
 * separate step for the caller.
 */
#include "phosphor/module/Formeditparam.h"

#include "phosphor/model/Convers.h"
#include "phosphor/model/PhosphorList.h"

#include <algorithm>

namespace {

// Markers that the section readers search for anywhere in a line.
constexpr const char16_t *Markers[] = {u"#end", u"%end", u"#phosphor", u"#conversion", u"#chartsett",
                                       u"%glowmix", u"%conversion"};

// Folds only A to Z, which is enough because the markers are lowercase ASCII.
std::u16string Lower(std::u16string text) {
    for (char16_t &c : text)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return text;
}

}  // namespace

std::u16string TrimInputName(const std::u16string &text) {
    std::size_t start = 0, end = text.size();
    while (start < end && text[start] <= 32)
        ++start;
    // For text that is all blanks, start has already reached end, so the result is empty and
    // CheckItemName refuses it.
    while (end > start && text[end - 1] <= 32)
        --end;
    return text.substr(start, end - start);
}

std::u16string CheckItemName(const std::u16string &name) {
    if (name.empty())
        return u"Name not specified.";
    if (std::any_of(name.begin(), name.end(), [](char16_t c) { return c == u';' || c == u'=' || c < 32; }))
        return u"Invalid name: \";\", \"=\" and line breaks are not allowed.";
    const std::u16string lower = Lower(name);
    // Searches the whole name: "My#End2" is refused because its lowered form holds "#end".
    const bool marker = std::any_of(std::begin(Markers), std::end(Markers), [&](const char16_t *m) {
        return lower.find(m) != std::u16string::npos;
    });
    if (marker || name[0] == u'#' || name[0] == u'%')
        return u"Invalid name: it must not begin with \"#\" or \"%\" or hold a section marker such as \"#END\".";
    return u"";
}

std::u16string CheckPhosphorName(const TPhosphorList &phosphors, const std::u16string &name, int selfIndex) {
    std::u16string error = CheckItemName(name);
    if (!error.empty())
        return error;
    // An item found at selfIndex is the one being renamed, so keeping its own name is no
    // duplicate.
    const int index = phosphors.IndexOf(name.c_str());
    if (index >= 0 && index != selfIndex)
        return u"Phosphor with name " + name + u" already exists.";
    return u"";
}

std::u16string CheckMediumName(const TConversList &media, const std::u16string &name, int selfIndex) {
    std::u16string error = CheckItemName(name);
    if (!error.empty())
        return error;
    const int index = media.IndexOf(name.c_str());
    if (index >= 0 && index != selfIndex)
        return u"Conversion medium with name " + name + u" already exists.";
    return u"";
}
