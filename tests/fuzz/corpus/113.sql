CREATE TABLE kn_models(
  fitemid INTEGER,
  fhide INTEGER DEFAULT 0,
  fmodel VARCHAR(30),
  fname VARCHAR(100),
  fuse VARCHAR(120)
)