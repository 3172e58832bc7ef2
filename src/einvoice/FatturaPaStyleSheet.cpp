// The style sheet written beside the electronic invoices: it shows a file of
// the format in force readably in a browser (parties, document data, related
// documents, lines, VAT summary and payment).
#include "einvoice/FatturaPaWriter.h"

QByteArray FatturaPaStyleSheet()
{
    // The XML declaration must be the very first characters, so nothing may come between the
    // opening parenthesis and it, and the accented letters must be UTF-8 as it declares. The text
    // may not contain the closing delimiter. The template "data" turns 2024-03-05 into 05/03/2024
    // and prints nothing unless the date has exactly 10 characters, so an absent date leaves its
    // place blank. The template "tipo" prints "Fattura (TD01)" for TD01 and just the code in
    // parentheses for one it does not list. Amounts appear as written in the file, and a missing
    // EsigibilitaIVA shows as "immediata".
    static const char kSheet[] = R"XSL(<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8" indent="yes"/>

<xsl:template match="/">
<html>
<head>
<meta charset="UTF-8"/>
<title>Fattura elettronica <xsl:value-of select="/*/FatturaElettronicaBody/DatiGenerali/DatiGeneraliDocumento/Numero"/></title>
<style type="text/css">
body { font-family: Arial, Helvetica, sans-serif; font-size: 13px; margin: 24px; color: #222; }
h1 { font-size: 20px; margin: 0 0 4px 0; }
h2 { font-size: 15px; border-bottom: 1px solid #888; margin: 20px 0 6px 0; }
table { border-collapse: collapse; width: 100%; }
th { background: #e4e4e4; text-align: left; padding: 4px; border: 1px solid #bbb; font-weight: bold; }
td { padding: 4px; border: 1px solid #ccc; vertical-align: top; }
td.n { text-align: right; white-space: nowrap; }
.parti { display: table; width: 100%; }
.parte { display: table-cell; width: 50%; padding-right: 16px; vertical-align: top; }
.etichetta { color: #555; }
.nota { color: #555; font-size: 11px; }
.totale { font-size: 16px; font-weight: bold; }
</style>
</head>
<body>
<xsl:for-each select="/*/FatturaElettronicaHeader">
<h1>Fattura elettronica</h1>
<div class="nota">
Formato <xsl:value-of select="DatiTrasmissione/FormatoTrasmissione"/>
- trasmittente <xsl:value-of select="DatiTrasmissione/IdTrasmittente/IdPaese"/><xsl:value-of select="DatiTrasmissione/IdTrasmittente/IdCodice"/>
- progressivo invio <xsl:value-of select="DatiTrasmissione/ProgressivoInvio"/>
- codice destinatario <xsl:value-of select="DatiTrasmissione/CodiceDestinatario"/>
<xsl:if test="DatiTrasmissione/PECDestinatario"> - PEC destinatario <xsl:value-of select="DatiTrasmissione/PECDestinatario"/></xsl:if>
</div>
<div class="parti">
<div class="parte">
<h2>Cedente/prestatore</h2>
<xsl:apply-templates select="CedentePrestatore"/>
</div>
<div class="parte">
<h2>Cessionario/committente</h2>
<xsl:apply-templates select="CessionarioCommittente"/>
</div>
</div>
<xsl:if test="SoggettoEmittente">
<div class="nota">Soggetto emittente: <xsl:value-of select="SoggettoEmittente"/></div>
</xsl:if>
</xsl:for-each>
<xsl:for-each select="/*/FatturaElettronicaBody">
<xsl:apply-templates select="DatiGenerali"/>
<xsl:apply-templates select="DatiBeniServizi"/>
<xsl:apply-templates select="DatiPagamento"/>
</xsl:for-each>
</body>
</html>
</xsl:template>

<xsl:template match="CedentePrestatore|CessionarioCommittente">
<div><b>
<xsl:value-of select="DatiAnagrafici/Anagrafica/Denominazione"/>
<xsl:value-of select="DatiAnagrafici/Anagrafica/Cognome"/><xsl:text> </xsl:text><xsl:value-of select="DatiAnagrafici/Anagrafica/Nome"/>
</b></div>
<xsl:if test="DatiAnagrafici/IdFiscaleIVA">
<div><span class="etichetta">Partita IVA: </span><xsl:value-of select="DatiAnagrafici/IdFiscaleIVA/IdPaese"/><xsl:value-of select="DatiAnagrafici/IdFiscaleIVA/IdCodice"/></div>
</xsl:if>
<xsl:if test="DatiAnagrafici/CodiceFiscale">
<div><span class="etichetta">Codice fiscale: </span><xsl:value-of select="DatiAnagrafici/CodiceFiscale"/></div>
</xsl:if>
<xsl:if test="DatiAnagrafici/RegimeFiscale">
<div><span class="etichetta">Regime fiscale: </span><xsl:value-of select="DatiAnagrafici/RegimeFiscale"/></div>
</xsl:if>
<xsl:if test="DatiAnagrafici/AlboProfessionale">
<div><span class="etichetta">Albo: </span><xsl:value-of select="DatiAnagrafici/AlboProfessionale"/>
<xsl:text> </xsl:text><xsl:value-of select="DatiAnagrafici/ProvinciaAlbo"/>
<xsl:text> n. </xsl:text><xsl:value-of select="DatiAnagrafici/NumeroIscrizioneAlbo"/>
<xsl:if test="DatiAnagrafici/DataIscrizioneAlbo"> del <xsl:call-template name="data"><xsl:with-param name="d" select="DatiAnagrafici/DataIscrizioneAlbo"/></xsl:call-template></xsl:if>
</div>
</xsl:if>
<div><xsl:value-of select="Sede/Indirizzo"/></div>
<div><xsl:value-of select="Sede/CAP"/><xsl:text> </xsl:text><xsl:value-of select="Sede/Comune"/>
<xsl:if test="Sede/Provincia"> (<xsl:value-of select="Sede/Provincia"/>)</xsl:if>
<xsl:text> </xsl:text><xsl:value-of select="Sede/Nazione"/></div>
<xsl:if test="IscrizioneREA">
<div><span class="etichetta">REA: </span><xsl:value-of select="IscrizioneREA/Ufficio"/>-<xsl:value-of select="IscrizioneREA/NumeroREA"/>
<xsl:if test="IscrizioneREA/CapitaleSociale"> - capitale sociale <xsl:value-of select="IscrizioneREA/CapitaleSociale"/></xsl:if>
<xsl:if test="IscrizioneREA/SocioUnico = 'SU'"> - socio unico</xsl:if>
<xsl:if test="IscrizioneREA/StatoLiquidazione = 'LS'"> - in liquidazione</xsl:if>
</div>
</xsl:if>
<xsl:if test="Contatti/Telefono"><div><span class="etichetta">Telefono: </span><xsl:value-of select="Contatti/Telefono"/></div></xsl:if>
<xsl:if test="Contatti/Email"><div><span class="etichetta">Email: </span><xsl:value-of select="Contatti/Email"/></div></xsl:if>
<xsl:if test="RiferimentoAmministrazione"><div><span class="etichetta">Rif. amministrazione: </span><xsl:value-of select="RiferimentoAmministrazione"/></div></xsl:if>
</xsl:template>

<xsl:template match="DatiGenerali">
<xsl:for-each select="DatiGeneraliDocumento">
<h2>Documento</h2>
<table>
<tr><th>Tipo</th><th>Numero</th><th>Data</th><th>Divisa</th><th>Totale documento</th></tr>
<tr>
<td><xsl:call-template name="tipo"><xsl:with-param name="t" select="TipoDocumento"/></xsl:call-template></td>
<td><xsl:value-of select="Numero"/></td>
<td><xsl:call-template name="data"><xsl:with-param name="d" select="Data"/></xsl:call-template></td>
<td><xsl:value-of select="Divisa"/></td>
<td class="n totale"><xsl:value-of select="ImportoTotaleDocumento"/></td>
</tr>
</table>
<xsl:for-each select="DatiRitenuta">
<div>Ritenuta <xsl:value-of select="TipoRitenuta"/>: <xsl:value-of select="ImportoRitenuta"/> (aliquota <xsl:value-of select="AliquotaRitenuta"/>%, causale <xsl:value-of select="CausalePagamento"/>)</div>
</xsl:for-each>
<xsl:for-each select="DatiBollo">
<div>Bollo virtuale: <xsl:value-of select="ImportoBollo"/></div>
</xsl:for-each>
<xsl:for-each select="DatiCassaPrevidenziale">
<div>Cassa previdenziale <xsl:value-of select="TipoCassa"/>: contributo <xsl:value-of select="ImportoContributoCassa"/> (aliquota <xsl:value-of select="AlCassa"/>%<xsl:if test="ImponibileCassa">, imponibile <xsl:value-of select="ImponibileCassa"/></xsl:if>), IVA <xsl:value-of select="AliquotaIVA"/>%<xsl:if test="Natura"> natura <xsl:value-of select="Natura"/></xsl:if><xsl:if test="Ritenuta"> - soggetto a ritenuta</xsl:if></div>
</xsl:for-each>
<xsl:for-each select="Causale"><div><span class="etichetta">Causale: </span><xsl:value-of select="."/></div></xsl:for-each>
<xsl:if test="Art73"><div>Emesso ai sensi dell'art. 73 DPR 633/72</div></xsl:if>
</xsl:for-each>
<xsl:if test="DatiOrdineAcquisto|DatiContratto|DatiConvenzione|DatiRicezione|DatiFattureCollegate">
<h2>Documenti collegati</h2>
<table>
<tr><th>Tipo</th><th>Riga</th><th>Documento</th><th>Data</th><th>NumItem</th><th>Commessa/convenzione</th><th>CUP</th><th>CIG</th></tr>
<xsl:for-each select="DatiOrdineAcquisto|DatiContratto|DatiConvenzione|DatiRicezione|DatiFattureCollegate">
<tr>
<td><xsl:choose>
<xsl:when test="local-name() = 'DatiOrdineAcquisto'">Ordine</xsl:when>
<xsl:when test="local-name() = 'DatiContratto'">Contratto</xsl:when>
<xsl:when test="local-name() = 'DatiConvenzione'">Convenzione</xsl:when>
<xsl:when test="local-name() = 'DatiRicezione'">Ricezione</xsl:when>
<xsl:otherwise>Fattura collegata</xsl:otherwise>
</xsl:choose></td>
<td><xsl:value-of select="RiferimentoNumeroLinea"/></td>
<td><xsl:value-of select="IdDocumento"/></td>
<td><xsl:call-template name="data"><xsl:with-param name="d" select="Data"/></xsl:call-template></td>
<td><xsl:value-of select="NumItem"/></td>
<td><xsl:value-of select="CodiceCommessaConvenzione"/></td>
<td><xsl:value-of select="CodiceCUP"/></td>
<td><xsl:value-of select="CodiceCIG"/></td>
</tr>
</xsl:for-each>
</table>
</xsl:if>
<xsl:if test="DatiDDT">
<h2>Documenti di trasporto</h2>
<table>
<tr><th>Numero DDT</th><th>Data DDT</th><th>Riga fattura</th></tr>
<xsl:for-each select="DatiDDT">
<tr>
<td><xsl:value-of select="NumeroDDT"/></td>
<td><xsl:call-template name="data"><xsl:with-param name="d" select="DataDDT"/></xsl:call-template></td>
<td><xsl:for-each select="RiferimentoNumeroLinea"><xsl:value-of select="."/><xsl:text> </xsl:text></xsl:for-each></td>
</tr>
</xsl:for-each>
</table>
</xsl:if>
</xsl:template>

<xsl:template match="DatiBeniServizi">
<h2>Righe</h2>
<table>
<tr><th>N.</th><th>Descrizione</th><th>Quantità</th><th>U.M.</th><th>Prezzo unitario</th><th>Sconto/magg.</th><th>Importo</th><th>IVA %</th><th>Natura</th></tr>
<xsl:for-each select="DettaglioLinee">
<tr>
<td class="n"><xsl:value-of select="NumeroLinea"/></td>
<td><xsl:if test="TipoCessionePrestazione">[<xsl:value-of select="TipoCessionePrestazione"/>] </xsl:if><xsl:value-of select="Descrizione"/>
<xsl:if test="DataInizioPeriodo or DataFinePeriodo"><div class="nota">Periodo
<xsl:call-template name="data"><xsl:with-param name="d" select="DataInizioPeriodo"/></xsl:call-template> -
<xsl:call-template name="data"><xsl:with-param name="d" select="DataFinePeriodo"/></xsl:call-template></div></xsl:if>
<xsl:if test="RiferimentoAmministrazione"><div class="nota">Rif. amministrazione <xsl:value-of select="RiferimentoAmministrazione"/></div></xsl:if>
<xsl:if test="Ritenuta"><div class="nota">Soggetta a ritenuta</div></xsl:if>
</td>
<td class="n"><xsl:value-of select="Quantita"/></td>
<td><xsl:value-of select="UnitaMisura"/></td>
<td class="n"><xsl:value-of select="PrezzoUnitario"/></td>
<td class="n"><xsl:for-each select="ScontoMaggiorazione"><xsl:value-of select="Tipo"/><xsl:text> </xsl:text><xsl:value-of select="Percentuale"/><xsl:if test="Percentuale">%</xsl:if><xsl:text> </xsl:text><xsl:value-of select="Importo"/></xsl:for-each></td>
<td class="n"><xsl:value-of select="PrezzoTotale"/></td>
<td class="n"><xsl:value-of select="AliquotaIVA"/></td>
<td><xsl:value-of select="Natura"/></td>
</tr>
</xsl:for-each>
</table>
<h2>Riepilogo IVA</h2>
<table>
<tr><th>Aliquota %</th><th>Natura</th><th>Spese accessorie</th><th>Imponibile</th><th>Imposta</th><th>Esigibilità</th><th>Riferimento normativo</th></tr>
<xsl:for-each select="DatiRiepilogo">
<tr>
<td class="n"><xsl:value-of select="AliquotaIVA"/></td>
<td><xsl:value-of select="Natura"/></td>
<td class="n"><xsl:value-of select="SpeseAccessorie"/></td>
<td class="n"><xsl:value-of select="ImponibileImporto"/></td>
<td class="n"><xsl:value-of select="Imposta"/></td>
<td><xsl:choose><xsl:when test="EsigibilitaIVA = 'D'">differita</xsl:when><xsl:when test="EsigibilitaIVA = 'S'">scissione dei pagamenti</xsl:when><xsl:otherwise>immediata</xsl:otherwise></xsl:choose></td>
<td><xsl:value-of select="RiferimentoNormativo"/></td>
</tr>
</xsl:for-each>
</table>
</xsl:template>

<xsl:template match="DatiPagamento">
<h2>Pagamento (<xsl:choose>
<xsl:when test="CondizioniPagamento = 'TP01'">a rate</xsl:when>
<xsl:when test="CondizioniPagamento = 'TP02'">completo</xsl:when>
<xsl:when test="CondizioniPagamento = 'TP03'">anticipo</xsl:when>
<xsl:otherwise><xsl:value-of select="CondizioniPagamento"/></xsl:otherwise>
</xsl:choose>)</h2>
<table>
<tr><th>Modalità</th><th>Scadenza</th><th>Importo</th><th>Beneficiario</th><th>IBAN</th><th>Altri dati</th></tr>
<xsl:for-each select="DettaglioPagamento">
<tr>
<td><xsl:value-of select="ModalitaPagamento"/></td>
<td><xsl:call-template name="data"><xsl:with-param name="d" select="DataScadenzaPagamento"/></xsl:call-template>
<xsl:if test="GiorniTerminiPagamento"> (<xsl:value-of select="GiorniTerminiPagamento"/> gg<xsl:if test="DataRiferimentoTerminiPagamento"> dal <xsl:call-template name="data"><xsl:with-param name="d" select="DataRiferimentoTerminiPagamento"/></xsl:call-template></xsl:if>)</xsl:if></td>
<td class="n"><xsl:value-of select="ImportoPagamento"/></td>
<td><xsl:value-of select="Beneficiario"/></td>
<td><xsl:value-of select="IBAN"/></td>
<td>
<xsl:if test="CodUfficioPostale">Ufficio postale <xsl:value-of select="CodUfficioPostale"/>. </xsl:if>
<xsl:if test="CognomeQuietanzante or NomeQuietanzante">Quietanzante <xsl:value-of select="TitoloQuietanzante"/><xsl:text> </xsl:text><xsl:value-of select="CognomeQuietanzante"/><xsl:text> </xsl:text><xsl:value-of select="NomeQuietanzante"/><xsl:text> </xsl:text><xsl:value-of select="CFQuietanzante"/>. </xsl:if>
<xsl:if test="ScontoPagamentoAnticipato">Sconto pagamento anticipato <xsl:value-of select="ScontoPagamentoAnticipato"/> entro <xsl:call-template name="data"><xsl:with-param name="d" select="DataLimitePagamentoAnticipato"/></xsl:call-template>. </xsl:if>
<xsl:if test="PenalitaPagamentiRitardati">Penale <xsl:value-of select="PenalitaPagamentiRitardati"/> dal <xsl:call-template name="data"><xsl:with-param name="d" select="DataDecorrenzaPenale"/></xsl:call-template>. </xsl:if>
<xsl:if test="CodicePagamento">Codice pagamento <xsl:value-of select="CodicePagamento"/>.</xsl:if>
</td>
</tr>
</xsl:for-each>
</table>
</xsl:template>

<xsl:template name="data">
<xsl:param name="d"/>
<xsl:if test="string-length($d) = 10"><xsl:value-of select="concat(substring($d, 9, 2), '/', substring($d, 6, 2), '/', substring($d, 1, 4))"/></xsl:if>
</xsl:template>

<xsl:template name="tipo">
<xsl:param name="t"/>
<xsl:choose>
<xsl:when test="$t = 'TD01'">Fattura</xsl:when>
<xsl:when test="$t = 'TD02'">Acconto/anticipo su fattura</xsl:when>
<xsl:when test="$t = 'TD03'">Acconto/anticipo su parcella</xsl:when>
<xsl:when test="$t = 'TD04'">Nota di credito</xsl:when>
<xsl:when test="$t = 'TD05'">Nota di debito</xsl:when>
<xsl:when test="$t = 'TD06'">Parcella</xsl:when>
<xsl:when test="$t = 'TD24'">Fattura differita</xsl:when>
<xsl:when test="$t = 'TD25'">Fattura differita (triangolazione)</xsl:when>
</xsl:choose>
<xsl:text> (</xsl:text><xsl:value-of select="$t"/><xsl:text>)</xsl:text>
</xsl:template>

</xsl:stylesheet>
)XSL";
    // The size of the array counts the terminating zero, which must not end up in the written
    // file: for "abc" sizeof is 4 and 3 bytes are kept. This works only while kSheet is an array;
    // declared as a pointer, sizeof would give the size of the pointer and the sheet would be cut
    // to a few bytes. The constructor copies the bytes, so the caller gets an array of its own and
    // may change it without touching the static text.
    return QByteArray(kSheet, sizeof(kSheet) - 1);
}
