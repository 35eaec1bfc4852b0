#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kesp::xml {

// A settings file in the INI dialect Qt's QSettings writes, as far as plain texts,
// text lists and byte arrays go: files written by either side read on the other.
// Keys outside the top level sit in sections ("[pkcs12]" with "1\path"); top-level
// keys sit in "[General]". Everything is UTF-8. Unknown keys are kept as they are.
class IniFile
{
public:
    // A missing file reads as an empty one; false when it exists but cannot be read.
    bool load(const std::string &path);
    // Written through a temporary file and a rename, the folder made when missing.
    bool save(const std::string &path, std::string &error) const;

    // The value as a list: one text is a list of one, an absent key an empty list.
    std::vector<std::string> list(const std::string &section, const std::string &key) const;
    std::optional<std::string> text(const std::string &section, const std::string &key) const;
    void setList(const std::string &section,
                 const std::string &key,
                 const std::vector<std::string> &values);
    void setText(const std::string &section, const std::string &key, const std::string &value);
    // A byte array, kept in the file as QSettings keeps one.
    void setBytes(const std::string &section, const std::string &key, const std::string &bytes);
    void removeSection(const std::string &section);

private:
    struct Section
    {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries; // key, value as written
    };
    const std::string *raw(const std::string &section, const std::string &key) const;
    void setRaw(const std::string &section, const std::string &key, std::string value);

    std::vector<Section> m_sections;
};

} // namespace kesp::xml
