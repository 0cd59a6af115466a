#pragma once

#include <QString>

// The cards of the home page.
enum class HomeCardType { recipe, plan, buy_list, star_recipe, no_tag_recipe };

// One home page card with its visibility (1 shown; any other value hidden).
struct HomeCardInfo {
  HomeCardType type = HomeCardType::recipe;
  qint64 show = 1;

  [[nodiscard]] bool isShow() const { return show == 1; }
  void setIsShow(bool value) { show = value ? 1 : 0; }
  // The caption on the card settings page (untranslated).
  [[nodiscard]] QString name() const;
};
