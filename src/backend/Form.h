#pragma once
// The fields of one form post (application/x-www-form-urlencoded). Bounded:
// a body over kMaxBody bytes or with too many fields is refused as a whole.
#include <map>
#include <string>

namespace backend {

class Form {
public:
    static constexpr size_t kMaxBody = 16 * 1024;
    static constexpr size_t kMaxFields = 32;

    // False when the body is too large, has too many fields or bad escapes.
    bool Parse(const std::string& body);
    // The first value of a field, or empty when absent.
    std::string Get(const std::string& name) const;
    bool Has(const std::string& name) const { return fields_.count(name) != 0; }
    void Set(const std::string& name, const std::string& value) { fields_[name] = value; }

    // Encodes fields the same way (letters, digits and -._~ stay as they are).
    static std::string Encode(const std::map<std::string, std::string>& fields);
    static std::string Escape(const std::string& text);

private:
    static bool Unescape(const std::string& in, std::string& out);
    std::map<std::string, std::string> fields_;
};

}  // namespace backend
