/*
 * Appends section headings and key lines to one string in call order, with names and values
 * unescaped.
 */
#include "tools/datagen/formats/ini_writer.hpp"

namespace DataGen {

void IniWriter::Section(const std::string& name) { mText += "[" + name + "]\r\n"; }

void IniWriter::Key(const std::string& name, const std::string& value) { mText += name + "=" + value + "\r\n"; }

}  // namespace DataGen
