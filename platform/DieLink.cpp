/*
 * Words the refusals of a die's link to the circuit, with "" meaning that nothing is wrong. One
 * die passes through a chain of tests, from whether it names an element at all down to the
 * position inside that element, and each test relies on the ones before it. The check of the whole
 * lamp puts every die through that chain first and compares the two counts only afterwards.
 * Nothing is kept between calls.
 */
#include "platform/DieLink.h"

#include <algorithm>

namespace platform {

namespace {

// Digits and a minus sign are plain ASCII, so widening char by char gives valid UTF-16.
std::u16string Number(int value) {
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

const char16_t *KindName(int kind) {
    static const char16_t *const names[] = {u"a wire",     u"a resistor", u"a capacitor", u"a diode",
                                            u"an inductor", u"a source",  u"the supply",  u"a lock"};
    return kind >= 0 && kind < 8 ? names[kind] : u"an element of no known kind";
}

std::u16string Positions(int count) {
    return count < 2 ? u"position 0, its single LED" : u"positions 1 to " + Number(count);
}

}  // namespace

std::u16string DieLinkRefusal(int blockId, int line, int n, int c, const std::vector<LinkedElement> &elements) {
    const std::u16string where =
        u" Section %LedLinking" + (line > 0 ? u", line " + Number(line) : std::u16string()) + u": the die is linked to ";
    const std::u16string todo = u" Link the die to an LED on the Circuit page.";
    // Tested before the search, so an element whose own id is 0 or less can never be matched.
    if (n < 1)
        return u"No LED in \"Circuit\" for block ID=" + Number(blockId) + u"." + where + u"no element of the circuit (N=" +
               Number(n) + u")." + todo;
    const std::u16string head = u"Invalid LED in \"Circuit\" for block ID=" + Number(blockId) + u"." + where;
    // Should two elements carry one id, the first in the list decides.
    const auto element = std::find_if(elements.begin(), elements.end(), [n](const LinkedElement &e) { return e.id == n; });
    if (element == elements.end())
        return head + u"element " + Number(n) + u", which the circuit does not hold." + todo;
    if (element->kind != 3)
        return head + u"element " + Number(n) + u", " + KindName(element->kind) + u", not an LED." + todo;
    if (!element->led)
        return head + u"element " + Number(n) + u", a diode that is not marked as the lamp's LEDs." + todo;
    // A single LED is position 0; a chain of count LEDs has positions 1..count.
    const bool held = element->count < 2 ? c == 0 : c >= 1 && c <= element->count;
    // With a count of 3, c=0 and c=4 are refused; with a count of 1, c=1 is refused and only c=0
    // passes.
    if (!held)
        return head + u"position " + Number(c) + u" of element " + Number(n) + u", which holds " +
               Number(element->count) + (element->count == 1 ? u" LED" : u" LEDs") + u" (" +
               Positions(element->count) + u")." + todo;
    return u"";
}

std::u16string NoDieRefusal() {
    return u"LED in 'Dice' not specified. Section %LedLinking links no die to the circuit: show the Circuit page, "
           u"which takes the dice from the dice geometry, and link each die to its LED there.";
}

std::u16string DieLinksRefusal(const std::vector<DieLinkLine> &dice, const std::vector<LinkedElement> &elements) {
    for (const DieLinkLine &die : dice)
        if (std::u16string refusal = DieLinkRefusal(die.blockId, die.line, die.n, die.c, elements); !refusal.empty())
            return refusal;
    // Sums LEDs, not elements: a chain of 3 and a single LED make 4, which calls for four dice.
    // Diodes not marked as the lamp's add nothing.
    int leds = 0;
    for (const LinkedElement &e : elements)
        if (e.kind == 3 && e.led)
            leds += e.count;
    const int count = static_cast<int>(dice.size());
    if (leds == count)
        return u"";
    return u"Different number of LEDs in \"Dice\" (" + Number(count) + u") and \"Circuit\" (" + Number(leds) +
           u") sheets. Section %LedLinking links " + Number(count) + (count == 1 ? u" die" : u" dice") +
           u", section %Electric holds " + Number(leds) + (leds == 1 ? u" LED" : u" LEDs") +
           u". Link every LED of the circuit to a die, or remove the LEDs no die stands for, on the Circuit page.";
}

}  // namespace platform
