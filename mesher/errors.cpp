/*
 * Builds the texts that the error types carry and prints them in a fixed order: the message first,
 * then the name or condition where there is one, and the source position last. Each part is
 * preceded by a line break and none follows the last, so a caller that writes on must end the line
 * itself.
 */
#include "mesher/errors.h"

#include <cstring>

namespace trimora {

std::string source_position(const char *file, int line) {
    const char *slash = std::strrchr(file, '/');
    return std::string("file: ") + (slash ? slash + 1 : file) + ", line: " + std::to_string(line);
}

void gen_error::print(std::ostream &os) const { os << '\n' << message_; }

internal_error::internal_error(std::string message, const char *file, int line)
    : gen_error(std::move(message)), position_(source_position(file, line)) {}

internal_error::internal_error(std::string message, const char *file, int line,
                               std::string condition)
    : gen_error(std::move(message)),
      position_(source_position(file, line)),
      condition_(std::move(condition)),
      hasCondition_(true) {}

// Callers are appended, so the position reads from the point of failure outwards if each level
// adds itself while the error passes up.
void internal_error::add_caller(const char *file, int line) {
    position_ += " called from " + source_position(file, line);
}

void internal_error::print(std::ostream &os) const {
    os << '\n' << message_;
    // The flag decides, not the text, so an empty condition still prints its own line.
    if (hasCondition_)
        os << '\n' << condition_;
    os << '\n' << position_;
}

input_error::input_error(std::string message, std::string name)
    : gen_error(std::move(message)), name_(std::move(name)) {}

void input_error::print(std::ostream &os) const { os << '\n' << message_ << '\n' << name_; }

bad_element_error::bad_element_error(std::string message, const char *file, int line,
                                     std::string condition, std::string name)
    : gen_error(std::move(message)) {
    name_ = std::move(name);
    position_ = source_position(file, line);
    condition_ = std::move(condition);
    hasCondition_ = true;
}

void bad_element_error::print(std::ostream &os) const {
    os << '\n' << message_ << '\n' << name_;
    if (hasCondition_)
        os << '\n' << condition_;
    os << '\n' << position_;
}

}  // namespace trimora
