#pragma once

#include <string>

class TConversList;
class TPhosphorList;

// Names of phosphors and conversion media as the user enters them. A name is
// stored in the project sections as a "Name=...;" value, as a line of a medium's
// phosphor list and in the list of media that the lamp editor splits at ";", so
// separators, line breaks and section markers in it would break those sections.

// The text without leading and trailing blanks and control characters (codes up
// to 32), as the name input takes it.
std::u16string TrimInputName(const std::u16string &text);

// "" when the name can be stored, else the reason.
std::u16string CheckItemName(const std::u16string &name);

// "" when the name can be given to the phosphor at selfIndex (-1 for a new one),
// else the reason: a refused name, or "Phosphor with name <name> already exists.".
std::u16string CheckPhosphorName(const TPhosphorList &phosphors, const std::u16string &name, int selfIndex);
// The same for conversion media: "Conversion medium with name <name> already exists.".
std::u16string CheckMediumName(const TConversList &media, const std::u16string &name, int selfIndex);
