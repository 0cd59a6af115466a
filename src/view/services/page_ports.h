#pragma once

#include <QObject>

#include <functional>
#include <memory>

class DetailsPorts;
class DialogKit;
class EditRecipePorts;
class IStoredImagePicker;
class Navigator;

// The program's side of the pages whose awaited flows their tests fake (the recipe page and
// the recipe editor): made once by the window's services and handed to those pages as a typed
// input (`pagePorts: PagePorts`). A page asks it once for its own ports, bound to the page: its
// logic (whose script engine runs the snack bars' actions and holds the loading dialogs) and
// its navigator, dialog kit and picture picker as they are when a port is used.
class PagePorts : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  [[nodiscard]] std::shared_ptr<DetailsPorts> details(QObject* page, std::function<Navigator*()> navigator,
                                                      std::function<DialogKit*()> dialogs) const;
  [[nodiscard]] std::shared_ptr<EditRecipePorts> editRecipe(QObject* page, std::function<Navigator*()> navigator,
                                                            std::function<DialogKit*()> dialogs,
                                                            std::function<IStoredImagePicker*()> picker) const;
};
