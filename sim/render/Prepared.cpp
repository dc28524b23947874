// SPDX-License-Identifier: MIT
#include "Prepared.h"

#include "core/Transcript.h"

namespace tavrosim {

// Renders the receipt before its transcript is written, because the notes of the rendering are
// added to that text, followed by how the receipt ended and the strict count. The picture is
// encoded last, and `r` comes back empty.
PreparedReceipt prepareReceipt(Renderer& renderer, Receipt&& r, bool keepImage, bool strict) {
  PreparedReceipt p;
  p.cut = r.cut;
  Rendering out = renderer.render(r);
  p.text = transcript(r);
  for (const auto& n : out.notes) p.text += "[render] " + n + "\n";
  if (!r.unfinished.empty())
    p.text += "[unfinished: printing stopped: " + r.unfinished + "]\n";
  else if (!r.cut)
    p.text += "[end of job without cut]\n";
  // Render notes are not among the receipt's elements, so two notes and one Diagnostic element
  // count as 3.
  size_t diagnostics = out.notes.size();
  for (const auto& e : r.elements)
    if (const auto* n = std::get_if<Note>(&e); n && n->kind == Note::Kind::Diagnostic) ++diagnostics;
  p.diagnostics = static_cast<int>(diagnostics);
  if (strict && diagnostics > 0)
    p.text += "[strict] " + std::to_string(diagnostics) + (diagnostics == 1 ? " diagnostic" : " diagnostics") + "\n";
  r = Receipt{};  // the paper model goes before the picture is encoded
  encodePng(out.image, p.png, p.error);
  if (keepImage) p.image = std::move(out.image);
  return p;
}

}  // namespace tavrosim
