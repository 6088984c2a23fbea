/*
 * Wires one job's units to its shared fields and maps the pipeline's three calls onto them,
 * unpacking the job arguments into the units' longer parameter lists.
 */
#include "engine/builder/document_builder.h"

#include "engine/services/core_state.h"

namespace tovi::builder {

// `this->` is needed because the parameter `fields` hides the method of that name, and the
// parameter has already been moved from when the units are built.
DocumentBuilder::DocumentBuilder(JobFields fields, Clients clients)
    : JobFields(std::move(fields)),
      clients_(std::move(clients)),
      equation_(this->fields(), clients_),
      result_(this->fields(), clients_, equation_),
      wording_(this->fields()),
      breaks_(this->fields()),
      typesetter_(this->fields(), clients_,
                  TypesetterParts{equation_, breaks_, wording_, text_runs_, tables_, pictures_}),
      text_runs_(this->fields(), equation_, wording_, typesetter_),
      tables_(this->fields(), typesetter_),
      pictures_(this->fields(), clients_) {}

DocumentBuilder::DocumentBuilder(const HwpJobOptions& options, Clients clients)
    : DocumentBuilder(JobFields::from_options(options, core::g_is_lite_mode(), core::g_토비토비완료()),
                      std::move(clients)) {}

result::Conversion DocumentBuilder::convert(const JobArgs& a, int 시작, int 끝) {
    return json변환(a.pdfid, 시작, 끝, a.미주, a.단, a.용지크기, a.fontz, a.se, a.수수, a.영수);
}

Text DocumentBuilder::convert_image(const JobArgs& a, int 시작, int 끝) {
    // Keeps only the text; the integer of the returned pair is dropped.
    return json이미지변환(a.pdfid, 시작, 끝, a.미주, a.단, a.용지크기, a.fontz, a.se, a.수수, a.영수).first;
}

void DocumentBuilder::typeset(hwp::HwpObject& hwp, const Text& text, const JobArgs& a) {
    // A whole job's text starts with this fixed kind and a `co` of 0.
    main출력(hwp, text, a.단, a.fontz, a.se, a.수수, a.영수, U"글", 0);
}

}  // namespace tovi::builder
