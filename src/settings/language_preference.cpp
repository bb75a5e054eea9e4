#include "settings/language_preference.h"

#include "settings/simple_ini.h"

std::string ReadLanguagePreference(const std::string& iniPath)
{
    CSimpleIniA ini; // case-insensitive, as the preferences store reads it
    ini.SetQuotes(true);
    if (ini.LoadFile(iniPath.c_str()) < 0)
        return "auto";
    return ini.GetValue("MainForm", "Language", "auto");
}
