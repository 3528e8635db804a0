#pragma once

#include <string>
#include <utility>
#include <vector>

namespace pagekit {

// The names that edits took out of a project's list (a delete, or a rename to
// another name), each with the change count its edit brought, since the list
// was last read or cleared. The geometry editor asks for them: a material (or
// LED type) of the drawing's own list that the project's list held and lost
// goes from the drawing too, also when no merge saw it held in between.
class DroppedNames {
  public:
    void Note(const std::u16string &name, int change) { dropped.emplace_back(name, change); }
    void Clear() { dropped.clear(); }
    // "name;name;": the names the edits counted `change` or later took out, in
    // order, each once.
    std::u16string Since(int change) const;

  private:
    std::vector<std::pair<std::u16string, int>> dropped;
};

}  // namespace pagekit
