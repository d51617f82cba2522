/* block
comment */ select .5e3, 1.25E-2, -3, 0x from t