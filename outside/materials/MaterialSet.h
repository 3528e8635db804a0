#pragma once

#include "outside/pagekit/DroppedNames.h"

#include <string>
#include <vector>

// The materials of a project: one parameter line per material,
// "NAME=<name>;COND=..;RHO=..;CP=..;RERFINDEX=..;ABSORINDEX=..;OPAQUE=N;", kept
// whole (UTF-8, without line end) so that keys this library does not know
// survive a load and a save. Materials are numbered from 0 here.
//
// The section as stored: the section line, a line "1 n" (version, count), the n
// lines, "%END". Failures come back as false with a message; a refused read
// leaves the set empty, so nothing of an earlier project survives it.
class MaterialSet {
  public:
    static constexpr int HighestVersion = 4;

    int Count() const { return static_cast<int>(lines.size()); }
    const std::string &Line(int i) const { return lines[static_cast<std::size_t>(i)]; }
    // Edits since the last load or clear.
    int NChanges() const { return nChanges; }
    // "name;name;" of the names that edits counted `change` or later took out
    // of the list (deleted, or renamed to another name), since the last load or clear.
    std::u16string DroppedSince(int change) const { return dropped.Since(change); }

    std::u16string Name(int i) const;
    int IndexOf(const std::u16string &name) const;
    // The value of the first pair with the key ("" and false when absent).
    bool Get(int i, const std::string &key, std::u16string &value) const;

    // Reads the section from the file; a file without it gives an empty set.
    bool Load(const std::string &path, const std::string &section, std::u16string &error);
    std::string SectionText(const std::string &section) const;
    // Appends the section to the file.
    bool Save(const std::string &path, const std::string &section, std::u16string &error) const;
    void Clear();
    // "name|name;" per material.
    std::u16string NamedList() const;

    // Edits; each checks the name rule and that the name is free, and counts one
    // change. false with the reason in error.
    bool Add(const std::u16string &name, std::u16string &error);
    bool Rename(int i, const std::u16string &name, std::u16string &error);
    bool Copy(int i, const std::u16string &name, std::u16string &error);
    bool Remove(int i);
    // Sets the values of several keys at once; one change when any value differs.
    // A change that leaves optical constants the run refuses (OpticalRefusal) is
    // not made: false with the reason in error.
    bool SetValues(int i, const std::vector<std::pair<std::string, std::u16string>> &values, std::u16string &error);

  private:
    bool CheckNewName(const std::u16string &name, int except, std::u16string &error) const;

    std::vector<std::string> lines;
    int nChanges = 0;
    pagekit::DroppedNames dropped;
};

// "" when the ray tracer takes the material line's optical constants, else the
// reason: a material that is not opaque needs a refractive index ("RERFINDEX")
// and an absorption coefficient ("ABSORINDEX", 1/cm) of at least 1e-16 where
// they are numbers. Functions ("#name") are checked by the run per wavelength.
std::u16string OpticalRefusal(const std::string &line);

// Parameter-line helpers ("key=value;" pairs, the first pair with a key counts; a
// pair not closed by ";" is not seen).
bool FindPair(const std::string &line, const std::string &key, std::string &value);
// Replaces the value of the first pair with the key in place, or appends the pair.
std::string SetPair(const std::string &line, const std::string &key, const std::string &value);
