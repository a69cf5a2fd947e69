#include "shared/settings.h"

#include "platform/profile.h"

namespace zevro {

std::string ReadPathSetting(Env& env, const std::string& settings_path, std::string_view key,
                            std::string_view default_value) {
  // GetPrivateProfileString ends the value and the default at a zero byte.
  return GetPrivateProfileString(env, kSettingsSection, key, default_value, settings_path);
}

bool ReadOptionSetting(Env& env, const std::string& settings_path, std::string_view key) {
  return GetPrivateProfileInt(env, kSettingsSection, key, 0, settings_path) == 1;
}

}  // namespace zevro
