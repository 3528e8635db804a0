#pragma once

#include <exception>
#include <ostream>
#include <string>

namespace trimora {

// The mesher's failures. Every stage raises one of these; the program's guard
// catches it and lets it print itself into the error log. An internal error
// carries the source file and line of the check that failed.
class gen_error : public std::exception {
public:
    explicit gen_error(std::string message) : message_(std::move(message)) {}
    const char *what() const noexcept override { return message_.c_str(); }
    virtual void print(std::ostream &os) const;

protected:
    gen_error() = default;
    std::string message_;
};

class internal_error : public virtual gen_error {
public:
    internal_error(std::string message, const char *file, int line);
    internal_error(std::string message, const char *file, int line, std::string condition);
    void print(std::ostream &os) const override;

    const std::string &position() const { return position_; }
    const std::string &condition() const { return condition_; }
    // Adds " called from file: <unit>, line: <n>" for a caller that re-raises.
    void add_caller(const char *file, int line);

protected:
    internal_error() = default;
    std::string position_;
    std::string condition_;
    bool hasCondition_ = false;
};

class input_error : public virtual gen_error {
public:
    input_error(std::string message, std::string name);
    void print(std::ostream &os) const override;
    const std::string &name() const { return name_; }

protected:
    input_error() = default;
    std::string name_;
};

class bad_element_error : public input_error, public internal_error {
public:
    bad_element_error(std::string message, const char *file, int line, std::string condition,
                      std::string name);
    void print(std::ostream &os) const override;
};

// "file: <unit>, line: <n>", the unit being the source file's name without folders.
std::string source_position(const char *file, int line);

}  // namespace trimora

#define TRIMORA_ASSERT(cond, text)                                                     \
    do {                                                                               \
        if (!(cond))                                                                   \
            throw ::trimora::internal_error("assertion failed", __FILE__, __LINE__, text); \
    } while (0)

#define TRIMORA_IMPOSSIBLE() \
    throw ::trimora::internal_error("impossible point reached", __FILE__, __LINE__)
