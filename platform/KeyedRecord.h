#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The one splitting of a keyed record ("key=value;key=value;") into its items,
// for every reader of a project section: the parameter texts of blocks and
// edges, materials, LED types, phosphors, media, die links. A hand edit may
// copy an item into a record (a script that appends "Conc=2;" to a line that
// already holds "Conc=1;"); readers that take the first or the last of them
// would then run different data, so a key given again with another value is
// damage that the reader names with its section and line. A key given again
// with the same value means the same record and is taken: every reader gets
// the one value. Texts are UTF-8 (std::string_view) or UTF-16.

// One item of a record, as views into the record: key and value without the
// blanks and tabs around them. An item without "=" is not keyed: its key is
// empty and its value the item. Its piece is the item as the record holds it,
// blanks and its own separator included.
template <class Char>
struct KeyedItem {
    std::basic_string_view<Char> key;
    std::basic_string_view<Char> value;
    bool keyed = true;
    std::basic_string_view<Char> piece = {};
};

// The record's items in order, split at each separator; items that are blank
// are left out. An item whose key restOfRecord takes (a file name, which may
// hold the separator) has the rest of the record as its value, less a final
// separator, and is the last item.
std::vector<KeyedItem<char>> KeyedItems(std::string_view record, char separator = ';',
                                        const std::function<bool(std::string_view key)> &restOfRecord = {});
std::vector<KeyedItem<char16_t>> KeyedItems(std::u16string_view record, char16_t separator = u';');

// Keys are compared without regard to the case of ASCII letters, as every
// reader of a section takes them ("conc" is "Conc").

// Whether two values of one key mean the same: the same text, or numbers of
// the same value ("2e8" and "2E8", "0.5" and ".50"). A reader that reads its
// values first (a "," taken as ".") compares what it read.
bool SameKeyedValue(std::string_view a, std::string_view b);

// The cause of damage when a key of the record is given again with another
// value: `the key "Conc" is given twice, as 1 and as 2.` (values as written,
// trimmed); "" when the record holds no such key. Values compare as text, or
// as numbers where both are numbers.
std::string RepeatedKeyCause(std::string_view record, char separator = ';');
std::u16string RepeatedKeyCause(std::u16string_view record, char16_t separator = u';');

// The same for a reader that names lines: the first item whose key an earlier
// item gave with another value, and that earlier item, as views into record
// (their place tells the line); false when there is none.
bool FindRepeatedKey(std::string_view record, KeyedItem<char> *earlier, KeyedItem<char> *later, char separator = ';');

// The record with each key once: an item giving an earlier key again with the
// same value is left out, with its separator, so that an edit of the key
// changes the one item. For a record without a repeat of another value.
std::string FoldedRecord(std::string_view record, char separator = ';');
std::u16string FoldedRecord(std::u16string_view record, char16_t separator = u';');

// The same words for a reader that splits a record of its own layout (the
// circuit's blank-separated values): the key, its first value and the other;
// a reader that names lines gives where the first one stands ("line 12"):
// `the key "Conc" is given twice, as 1 and as 2 (first on line 12).`
std::string KeyGivenTwice(std::string_view key, std::string_view first, std::string_view again,
                          std::string_view firstOn = {});
std::u16string KeyGivenTwice(std::u16string_view key, std::u16string_view first, std::u16string_view again);

}  // namespace platform
