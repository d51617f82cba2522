CREATE TABLE kn_resistance(
  fitemid INTEGER,
  fhide INTEGER DEFAULT 0,
  fsection VARCHAR(20),
  fcu2 VARCHAR(20),
  fal2 VARCHAR(20),
  fcu5 VARCHAR(20)
)