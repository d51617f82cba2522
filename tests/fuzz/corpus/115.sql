CREATE TABLE kn_letters(
  fitemid INTEGER,
  fhide INTEGER DEFAULT 0,
  fpart VARCHAR(20),
  fcode VARCHAR(20),
  fmeaning VARCHAR(100)
)