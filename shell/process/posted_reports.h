// Errors told by other threads (the media engine's worker, the play log's
// writer) handed to the error box on the GUI thread, for as long as the box
// and the application object exist. A thread that outlives them (a slow open
// that ends after the close) posts nothing: the handlers hold this gate, not
// the box or the application.
#pragma once

#include <functional>
#include <memory>
#include <string>

class ErrorReporter;

class PostedReports {
 public:
  // `errors` and the application object must outlive this object.
  explicit PostedReports(ErrorReporter& errors);
  ~PostedReports();
  PostedReports(const PostedReports&) = delete;
  PostedReports& operator=(const PostedReports&) = delete;

  // A handler for any thread: each text is reported on the GUI thread, then
  // `after` runs there, while the gate is open.
  std::function<void(const std::string& text)> Handler(std::function<void()> after = {}) const;

  // From now on nothing is posted, and nothing already posted is reported.
  void Close();

 private:
  struct Gate;
  std::shared_ptr<Gate> gate_;
};
