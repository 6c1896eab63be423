// The records grid of the first-generation editor ("Záznamy"): date, event,
// ID and name of each record.
#pragma once

#include "gatel/v1/GatelCardFile.h"
#include "gatel/shared/RecordsModel.h"

class TGatelRecordsModel : public TRecordsModel<4> {
 public:
  static constexpr int kColumnWidths[kColumns] = {150, 120, 200, 225};

  explicit TGatelRecordsModel(QObject* parent = nullptr)
      : TRecordsModel<4>({"Datum", "Typ", "ID", "Jméno"}, parent) {}

 protected:
  std::string RecordText(const TPristup& record, std::size_t column) const override;
};
