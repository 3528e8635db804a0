#pragma once

#include "outside/pagekit/DroppedNames.h"
#include "solver/model/LedTypes.h"
#include "solver/model/UserFunctions.h"

#include <memory>
#include <string>
#include <vector>

// The LED types of a project, edited by the LED page and asked by the circuit
// library. Each type is the solver model's TLed (name, parameter text, measured
// I-V characteristics), so the library computes with the solver's own builders.
// Types are numbered from 0 here (the exports count from 1).
//
// The section is read by the solver's reader (versions 1 to 4) and always written
// as version 4. A refused read leaves the set empty, so nothing of an earlier
// project survives it.
class LedSet {
  public:
    // A new type is a blue power die the run takes from 200 K to 500 K: about
    // 3.15 V, 460 mW of light and a wall-plug efficiency of 0.42 at 350 mA and
    // 300 K, and below 1 at every current of the curve.
    static constexpr const char16_t *NewTypeParameters =
        u"PtDesc=0;SpDesc=0;IvDesc=0;GFunct=0.7;Temp=300;Curr=350;WlMax=450;Delta1=12;Delta2=10;Gamma=1;"
        u"Thick=0.003;Area=1;BRad=1e-10;CAu=1e-30;EgWl=450;Io=1e-45;Tau=100;Rs=1;NiF=1;Eff=0.8;";

    int Count() const { return static_cast<int>(types.size()); }
    TLed &Type(int i) { return *types[static_cast<std::size_t>(i)]; }
    const TLed &Type(int i) const { return *types[static_cast<std::size_t>(i)]; }
    // Edits since the last load or clear.
    int NChanges() const { return nChanges; }
    // "name;name;" of the names that edits counted `change` or later took out
    // of the list (deleted, or renamed to another name), since the last load or clear.
    std::u16string DroppedSince(int change) const { return dropped.Since(change); }
    void CountChange() { ++nChanges; }

    int IndexOf(const std::u16string &name) const;
    // "name|name;" per type.
    std::u16string NamedList() const;

    // Reads the section from the file; a file without it gives an empty set.
    // *blocked (when given) is set when the section could not be read for a
    // reason outside the file: its temporary copy could not be written.
    // *warnings (when given) gets the reader's warnings of a section that was read.
    bool Load(const std::string &path, const std::string &section, std::u16string &error, bool *blocked = nullptr,
              std::u16string *warnings = nullptr);
    std::string SectionText(const std::string &section) const;
    // Appends the section to the file.
    bool Save(const std::string &path, const std::string &section, std::u16string &error) const;
    void Clear();

    // Edits; each checks the name rule and that the name is free, and counts one
    // change. false with the reason in error.
    bool Add(const std::u16string &name, std::u16string &error);
    bool Rename(int i, const std::u16string &name, std::u16string &error);
    bool Remove(int i);

  private:
    bool CheckNewName(const std::u16string &name, int except, std::u16string &error) const;

    std::vector<std::unique_ptr<TLed>> types;
    int nChanges = 0;
    pagekit::DroppedNames dropped;
};

// A copy of the type's name, parameter text and measured characteristics (built
// tables are not copied).
void CopyLedType(const TLed &from, TLed &to);
// The solver's message catalog, whose texts the reader's and the checks'
// reports use (once).
void FillCatalogOnce();
// The libSectext.so of the program folder bound for the solver's reader; "" or
// the reason it is missing.
std::u16string BindSectionReader();
