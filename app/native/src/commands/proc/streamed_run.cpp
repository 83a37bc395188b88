#include "streamed_run.hpp"
#include "text.hpp"

namespace plim {

bool is_valid_run_id(const std::string& run_id) {
  if (run_id.empty() || run_id.size() > RUN_ID_MAX_BYTES) return false;
  for (char c : run_id)
    if (!is_ascii_alnum(c) && c != '-' && c != '_') return false;
  return true;
}

bool is_valid_event_name(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!is_ascii_alnum(c) && c != '-' && c != '/' && c != ':' && c != '_') return false;
  return true;
}

Json proc_line_json(const ProcLine& line) {
  Json j = Json::object();
  j["seq"] = line.seq;
  j["stream"] = proc_stream_name(line.stream);
  j["text"] = line.text;
  return j;
}

void abort_run(RunControl& control) { control.stop(); }

LineSink emit_proc_line(ShellServices& shell, std::string event_name) {
  ShellServices* target = &shell;
  return [target, name = std::move(event_name)](ProcLine line) {
    if (!is_valid_event_name(name)) return;
    try {
      target->emit(name, proc_line_json(line));
    } catch (...) {
      // A line that cannot be delivered is dropped; the run goes on.
    }
  };
}

StepNumbering::StepNumbering(LineSink sink) : sink_(std::move(sink)) {}

LineSink StepNumbering::next_step() {
  // A step's runner numbers its lines from 0, one number per line, and has
  // handed on every line by the time it returns.
  if (step_) first_ += step_->lines.load();
  step_ = std::make_shared<Count>();
  return [sink = sink_, first = first_, step = step_](ProcLine line) {
    step->lines.fetch_add(1);
    line.seq += first;
    sink(std::move(line));
  };
}

}  // namespace plim
