#include "hosts/template/template_host.h"

namespace gulpo {
namespace {

void Apply(Session& session, const TemplateInput& input) {
  switch (input.kind) {
    case TemplateInput::Kind::Key: session.Key(input.code); break;
    case TemplateInput::Kind::ArrowDown: session.Arrow(input.code, true); break;
    case TemplateInput::Kind::ArrowUp: session.Arrow(input.code, false); break;
    case TemplateInput::Kind::Away: session.Away(); break;
    case TemplateInput::Kind::Quit: session.Quit(); break;
  }
}

// Shows what changed since the last time; returns whether anything did.
bool ShowChanges(Session& session, PortDevices& devices) {
  const std::vector<Rect>& changed = session.Refresh();
  if (changed.empty()) return false;
  devices.Present(session.Picture(), changed);
  return true;
}

}  // namespace

TemplateResult RunTemplateHost(const Assets& assets, Speaker& speaker, TextRenderer& text, PortDevices& devices,
                               const TemplateOptions& options) {
  Session session(assets, speaker, options.session);
  if (options.started) options.started(session);
  session.UseText(text);
  if (options.start) session.Start(*options.start);
  TemplateResult result;
  result.presents += ShowChanges(session, devices) ? 1 : 0;
  while (!session.Ended()) {
    // The game catches up with the port's clock first; the input that came
    // meanwhile then acts at the time it caught up to.
    session.Advance(devices.NowMs());
    while (!session.Ended()) {
      const std::optional<TemplateInput> input = devices.NextInput();
      if (!input) break;
      Apply(session, *input);
    }
    if (session.Ended()) break;
    result.presents += ShowChanges(session, devices) ? 1 : 0;  // at most once a turn
    devices.WaitUntil(session.NextDue());
  }
  result.endedAt = session.Now();
  result.endedByKey = session.EndedByKey();
  result.hiScore = session.HiScoreToKeep(/*ending=*/true);
  if (options.ending) options.ending(session);
  return result;
}

}  // namespace gulpo
