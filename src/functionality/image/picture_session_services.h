#pragma once

#include <QCoroTask>

// The picture services of one signed-in session in one place: start registers the picture
// upload driver with the sync, starts the compression watches, and sets off (without
// waiting) the mapping of finished outputs into the rows and the broken-picture scan; stop
// drops all of it before the session changes.
class PictureSessionServices {
public:
  // At session activation, once the user's database is open. Failures are logged
  // ("local_image_reconcile_failed") and the session goes on without them.
  static QCoro::Task<void> start();
  // At session preparation and sign-out.
  static void stop();
};
