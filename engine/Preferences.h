#pragma once
// The preference store: typed key -> value (int, float, string), kept in one small file in the
// persistent data folder ("prefs.json"), written atomically by Save. An unreadable file is kept
// aside (renamed, never deleted) and the store starts empty with one error line.
#include <string>
#include <string_view>

namespace engine::Preferences {

int GetInt(std::string_view key, int defaultValue = 0);
float GetFloat(std::string_view key, float defaultValue = 0.0f);
std::string GetString(std::string_view key, std::string_view defaultValue = "");
void SetInt(std::string_view key, int value);
void SetFloat(std::string_view key, float value);
void SetString(std::string_view key, std::string_view value);
bool HasKey(std::string_view key);
void DeleteKey(std::string_view key);
void DeleteAll();
// Writes the store to disk; false (with one error line) when that failed.
bool Save();
// Forgets what is in memory; the next access reads the file of the current data folder again.
void Reload();
// The file behind the store.
std::string FilePath();

}  // namespace engine::Preferences
